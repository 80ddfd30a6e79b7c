package samples.plainapp;

import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.StringItem;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/** A note pad built from form items only: no canvas anywhere. */
public class NotesMIDlet extends MIDlet implements CommandListener {
    private final NoteBook notes = new NoteBook(8);
    private final Command save = new Command("Save", Command.OK, 1);
    private final Command exit = new Command("Exit", Command.EXIT, 2);
    private Form form;
    private TextField input;
    private StringItem list;

    public NotesMIDlet() {
    }

    protected void startApp() {
        if (form == null) {
            form = new Form("Notes");
            input = new TextField("New note", "", 64, TextField.ANY);
            list = new StringItem("Saved", "");
            form.append(input);
            form.append(list);
            form.addCommand(save);
            form.addCommand(exit);
            form.setCommandListener(this);
        }
        Display.getDisplay(this).setCurrent(form);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    public void commandAction(Command c, Displayable d) {
        if (c == exit) {
            destroyApp(true);
            notifyDestroyed();
        } else if (c == save) {
            notes.add(input.getString());
            input.setString("");
            list.setText(notes.toText());
        }
    }
}

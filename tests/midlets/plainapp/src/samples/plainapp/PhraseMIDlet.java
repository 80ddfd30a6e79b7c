package samples.plainapp;

import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.StringItem;
import javax.microedition.midlet.MIDlet;

/** A travel phrase book built from form items only: no canvas anywhere. */
public class PhraseMIDlet extends MIDlet implements CommandListener {
    private final Phrases phrases = new Phrases();
    private final Command next = new Command("Next", Command.SCREEN, 1);
    private final Command back = new Command("Back", Command.BACK, 2);
    private final Command exit = new Command("Exit", Command.EXIT, 3);
    private Form form;
    private StringItem phrase;
    private StringItem translation;

    public PhraseMIDlet() {
    }

    protected void startApp() {
        if (form == null) {
            form = new Form("Phrases");
            phrase = new StringItem("English", "");
            translation = new StringItem("Deutsch", "");
            form.append(phrase);
            form.append(translation);
            form.addCommand(next);
            form.addCommand(back);
            form.addCommand(exit);
            form.setCommandListener(this);
            show();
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
            return;
        }
        if (c == next) {
            phrases.forward();
        } else if (c == back) {
            phrases.backward();
        }
        show();
    }

    private void show() {
        phrase.setText(phrases.english());
        translation.setText(phrases.german());
        form.setTitle("Phrases " + (phrases.index() + 1) + "/" + phrases.count());
    }
}

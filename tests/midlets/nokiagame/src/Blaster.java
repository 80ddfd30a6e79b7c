import javax.microedition.lcdui.Display;
import javax.microedition.midlet.MIDlet;

/** Nokia-era shooter: one full-screen arena, softkey 2 quits. */
public class Blaster extends MIDlet {
    private Arena arena;

    public Blaster() {
    }

    protected void startApp() {
        if (arena == null) {
            arena = new Arena(this);
        }
        Display.getDisplay(this).setCurrent(arena);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
        if (arena != null) {
            arena.shutDown();
        }
    }

    void quit() {
        destroyApp(true);
        notifyDestroyed();
    }
}

package samples.canvasgame;

import javax.microedition.lcdui.Display;
import javax.microedition.midlet.MIDlet;

/** Shows the title screen first, then the maze once a key is pressed. */
public class GameMIDlet extends MIDlet {
    private SplashCanvas splash;
    private GameCanvas game;

    public GameMIDlet() {
    }

    protected void startApp() {
        if (game == null) {
            game = new GameCanvas(new World());
            splash = new SplashCanvas(this);
            Display.getDisplay(this).setCurrent(splash);
        } else {
            Display.getDisplay(this).setCurrent(game);
        }
    }

    protected void pauseApp() {
        if (game != null) {
            game.stop();
        }
    }

    protected void destroyApp(boolean unconditional) {
        if (game != null) {
            game.stop();
        }
    }

    void showGame() {
        Display.getDisplay(this).setCurrent(game);
    }

    void quit() {
        destroyApp(true);
        notifyDestroyed();
    }
}

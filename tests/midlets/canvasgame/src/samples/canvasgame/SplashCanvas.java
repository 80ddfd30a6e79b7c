package samples.canvasgame;

import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Graphics;

/** Title screen; any key or tap starts the game. */
public class SplashCanvas extends Canvas {
    private final GameMIDlet owner;

    public SplashCanvas(GameMIDlet owner) {
        this.owner = owner;
    }

    protected void paint(Graphics g) {
        int w = getWidth();
        int h = getHeight();
        g.setColor(0x000000);
        g.fillRect(0, 0, w, h);
        g.setColor(0xFFCC00);
        g.drawRect(2, 2, w - 5, h - 5);
        g.drawString("MAZE", w / 2, h / 2, Graphics.HCENTER | Graphics.BASELINE);
    }

    protected void keyPressed(int keyCode) {
        owner.showGame();
    }

    protected void pointerPressed(int x, int y) {
        owner.showGame();
    }
}

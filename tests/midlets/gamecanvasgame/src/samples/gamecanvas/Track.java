package samples.gamecanvas;

import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.game.GameCanvas;

/** A game canvas that draws through its off-screen buffer, sized to the canvas. */
public class Track extends GameCanvas {
    private final RunnerMIDlet midlet;
    private int runner;

    public Track(RunnerMIDlet midlet) {
        super(true);
        this.midlet = midlet;
    }

    /** Road across the whole canvas, the runner on it, then onto the screen. */
    public void frame() {
        Graphics g = getGraphics();
        g.setColor(0x204020);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(0xE0E0E0);
        g.fillRect(0, getHeight() / 2 - 4, getWidth(), 8);
        if ((getKeyStates() & RIGHT_PRESSED) != 0) {
            runner = (runner + 1) % getWidth();
        }
        g.setColor(0xFF0000);
        g.fillRect(runner, getHeight() / 2 - 2, 4, 4);
        flushGraphics();
    }

    RunnerMIDlet midlet() {
        return midlet;
    }
}

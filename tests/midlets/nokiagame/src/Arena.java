import javax.microedition.lcdui.Graphics;

import com.nokia.mid.ui.DirectGraphics;
import com.nokia.mid.ui.DirectUtils;
import com.nokia.mid.ui.FullCanvas;

/** The play area, drawn through the Nokia direct graphics extension. */
public class Arena extends FullCanvas {
    private static final int SHIP_COLOR = 0xFF30D0FF;
    private static final int SHOT_COLOR = 0xC0FFFF00;

    // A 4x4 ARGB star sprite: transparent corners.
    private static final int[] STAR = {
        0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000,
        0xFFFFFFFF, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFFFF,
        0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000,
    };

    private final Blaster owner;
    private Beeper beeper;
    private int shipX = -1;
    private int shotY = -1;
    private int score;

    public Arena(Blaster owner) {
        this.owner = owner;
    }

    protected void paint(Graphics g) {
        int w = getWidth();
        int h = getHeight();
        if (shipX < 0) {
            shipX = w / 2;
        }
        DirectGraphics dg = DirectUtils.getDirectGraphics(g);
        g.setColor(0x000010);
        g.fillRect(0, 0, w, h);
        for (int i = 0; i < 5; i++) {
            dg.drawPixels(STAR, true, 0, 4, (i * 37 + 11) % (w - 4), (i * 53 + 7) % (h - 4), 4, 4, 0,
                    DirectGraphics.TYPE_INT_8888_ARGB);
        }
        int base = h - 4;
        dg.fillTriangle(shipX, base - 12, shipX - 8, base, shipX + 8, base, SHIP_COLOR);
        if (shotY >= 0) {
            dg.setARGBColor(SHOT_COLOR);
            g.drawLine(shipX, shotY, shipX, shotY + 4);
        }
        g.setColor(0xFFFFFF);
        g.drawString(Integer.toString(score), w - 2, 2, Graphics.TOP | Graphics.RIGHT);
    }

    protected void keyPressed(int keyCode) {
        if (keyCode == KEY_SOFTKEY2 || keyCode == KEY_END) {
            owner.quit();
            return;
        }
        int step = getWidth() / 16 + 1;
        if (keyCode == KEY_LEFT_ARROW || keyCode == KEY_NUM4) {
            shipX = Math.max(8, shipX - step);
        } else if (keyCode == KEY_RIGHT_ARROW || keyCode == KEY_NUM6) {
            shipX = Math.min(getWidth() - 8, shipX + step);
        } else if (keyCode == KEY_SOFTKEY3 || keyCode == KEY_NUM5 || getGameAction(keyCode) == FIRE) {
            fire();
        }
        repaint();
    }

    private void fire() {
        shotY = getHeight() - 20;
        score++;
        if (beeper == null) {
            beeper = new Beeper();
        }
        beeper.shot();
    }

    void shutDown() {
        if (beeper != null) {
            beeper.release();
        }
    }
}

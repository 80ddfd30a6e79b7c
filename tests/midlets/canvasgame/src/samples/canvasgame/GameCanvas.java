package samples.canvasgame;

import java.io.IOException;

import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/** The playfield: the maze scaled to whatever size the canvas reports. */
public class GameCanvas extends Canvas implements Runnable {
    private static final int BACKGROUND = 0x102040;
    private static final int WALL = 0x80A0C0;
    private static final int EXIT = 0x40C040;
    private static final int PLAYER = 0xFFCC00;

    private final World world;
    private Image player;
    private boolean playerLoaded;
    private Thread ticker;
    private int frames;

    public GameCanvas() {
        this(new World());
    }

    public GameCanvas(World world) {
        this.world = world;
        setTitle("Maze");
    }

    protected void paint(Graphics g) {
        int w = getWidth();
        int h = getHeight();
        g.setColor(BACKGROUND);
        g.fillRect(0, 0, w, h);

        int cell = Layout.cellSize(this, world.columns(), world.rows());
        int ox = Layout.originX(this, cell * world.columns());
        int oy = Layout.originY(this, cell * world.rows());
        for (int row = 0; row < world.rows(); row++) {
            for (int column = 0; column < world.columns(); column++) {
                if (world.isWall(column, row)) {
                    g.setColor(WALL);
                } else if (world.isExit(column, row)) {
                    g.setColor(EXIT);
                } else {
                    continue;
                }
                g.fillRect(ox + column * cell, oy + row * cell, cell, cell);
            }
        }

        int px = ox + world.playerX() * cell;
        int py = oy + world.playerY() * cell;
        Image image = playerImage();
        if (image != null) {
            g.drawImage(image, px + cell / 2, py + cell / 2, Graphics.HCENTER | Graphics.VCENTER);
        } else {
            g.setColor(PLAYER);
            g.fillArc(px, py, cell, cell, 0, 360);
        }
        if (world.solved()) {
            g.setColor(0xFFFFFF);
            g.drawString("Solved in " + world.moves(), w / 2, h - 2, Graphics.HCENTER | Graphics.BOTTOM);
        }
    }

    private Image playerImage() {
        if (!playerLoaded) {
            playerLoaded = true;
            try {
                player = Image.createImage("/icon.png");
            } catch (IOException e) {
                // A missing sprite is not fatal: the player is drawn as a disc.
                player = null;
            }
        }
        return player;
    }

    protected void keyPressed(int keyCode) {
        boolean moved;
        switch (getGameAction(keyCode)) {
        case UP:
            moved = world.move(0, -1);
            break;
        case DOWN:
            moved = world.move(0, 1);
            break;
        case LEFT:
            moved = world.move(-1, 0);
            break;
        case RIGHT:
            moved = world.move(1, 0);
            break;
        default:
            moved = false;
        }
        if (moved) {
            repaint();
        }
    }

    protected void showNotify() {
        start();
    }

    protected void hideNotify() {
        stop();
    }

    synchronized void start() {
        if (ticker == null) {
            ticker = new Thread(this);
            ticker.start();
        }
    }

    synchronized void stop() {
        ticker = null;
    }

    private synchronized boolean running() {
        return ticker == Thread.currentThread();
    }

    public void run() {
        while (running()) {
            frames++;
            if ((frames & 7) == 0) {
                repaint();
            }
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}

package javax.microedition.lcdui.game;

import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/** Stand-in game canvas drawing into its own off-screen buffer. */
public abstract class GameCanvas extends Canvas {
  public static final int UP_PRESSED = 2;
  public static final int DOWN_PRESSED = 64;
  public static final int LEFT_PRESSED = 4;
  public static final int RIGHT_PRESSED = 32;
  public static final int FIRE_PRESSED = 256;
  public static final int GAME_A_PRESSED = 512;
  public static final int GAME_B_PRESSED = 1024;
  public static final int GAME_C_PRESSED = 2048;
  public static final int GAME_D_PRESSED = 4096;

  private Image buffer;
  /** Test hook: key states reported by getKeyStates. */
  public int keyStatesForTest;

  protected GameCanvas(boolean suppressKeyEvents) {}

  private Image buffer() {
    if (buffer == null || buffer.getWidth() != getWidth() || buffer.getHeight() != getHeight()) {
      buffer = Image.createImage(getWidth(), getHeight());
    }
    return buffer;
  }

  protected Graphics getGraphics() { return buffer().getGraphics(); }
  public int getKeyStates() { return keyStatesForTest; }
  public void paint(Graphics g) { g.drawImage(buffer(), 0, 0, Graphics.TOP | Graphics.LEFT); }
  public void flushGraphics(int x, int y, int width, int height) {}
  public void flushGraphics() {}
}

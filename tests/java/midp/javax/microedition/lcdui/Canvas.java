package javax.microedition.lcdui;

/** Stand-in canvas that records full-screen mode and can paint into an image. */
public abstract class Canvas extends Displayable {
  public static final int UP = 1;
  public static final int DOWN = 6;
  public static final int LEFT = 2;
  public static final int RIGHT = 5;
  public static final int FIRE = 8;
  public static final int GAME_A = 9;
  public static final int GAME_B = 10;
  public static final int GAME_C = 11;
  public static final int GAME_D = 12;
  public static final int KEY_NUM0 = 48;
  public static final int KEY_NUM1 = 49;
  public static final int KEY_NUM2 = 50;
  public static final int KEY_NUM3 = 51;
  public static final int KEY_NUM4 = 52;
  public static final int KEY_NUM5 = 53;
  public static final int KEY_NUM6 = 54;
  public static final int KEY_NUM7 = 55;
  public static final int KEY_NUM8 = 56;
  public static final int KEY_NUM9 = 57;
  public static final int KEY_STAR = 42;
  public static final int KEY_POUND = 35;

  private boolean fullScreen;
  private int fullScreenCalls;

  protected Canvas() {}

  public boolean isDoubleBuffered() { return true; }
  public boolean hasPointerEvents() { return false; }
  public boolean hasPointerMotionEvents() { return false; }
  public boolean hasRepeatEvents() { return true; }

  public int getKeyCode(int gameAction) {
    switch (gameAction) {
      case UP: return KEY_NUM2;
      case DOWN: return KEY_NUM8;
      case LEFT: return KEY_NUM4;
      case RIGHT: return KEY_NUM6;
      case FIRE: return KEY_NUM5;
      case GAME_A: return KEY_NUM1;
      case GAME_B: return KEY_NUM3;
      case GAME_C: return KEY_NUM7;
      case GAME_D: return KEY_NUM9;
      default: throw new IllegalArgumentException();
    }
  }

  public String getKeyName(int keyCode) { return "Key " + keyCode; }

  public int getGameAction(int keyCode) {
    switch (keyCode) {
      case KEY_NUM2: case -1: return UP;
      case KEY_NUM8: case -2: return DOWN;
      case KEY_NUM4: case -3: return LEFT;
      case KEY_NUM6: case -4: return RIGHT;
      case KEY_NUM5: case -5: return FIRE;
      default: return 0;
    }
  }

  public void setFullScreenMode(boolean mode) {
    fullScreen = mode;
    fullScreenCalls++;
  }

  protected void keyPressed(int keyCode) {}
  protected void keyRepeated(int keyCode) {}
  protected void keyReleased(int keyCode) {}
  protected void pointerPressed(int x, int y) {}
  protected void pointerReleased(int x, int y) {}
  protected void pointerDragged(int x, int y) {}
  public final void repaint(int x, int y, int width, int height) {}
  public final void repaint() {}
  public final void serviceRepaints() {}
  protected void showNotify() {}
  protected void hideNotify() {}
  protected abstract void paint(Graphics g);
  protected void sizeChanged(int w, int h) {}

  /** Test hook: whether full-screen mode is on. */
  public boolean fullScreenModeForTest() { return fullScreen; }

  /** Test hook: how often setFullScreenMode was called. */
  public int fullScreenCallsForTest() { return fullScreenCalls; }

  /** Test hook: paints the canvas into a new getWidth() x getHeight() image. */
  public Image paintForTest() {
    Image image = Image.createImage(getWidth(), getHeight());
    paint(image.getGraphics());
    return image;
  }

  /** Test hook: delivers a key press. */
  public void keyPressedForTest(int keyCode) { keyPressed(keyCode); }
}

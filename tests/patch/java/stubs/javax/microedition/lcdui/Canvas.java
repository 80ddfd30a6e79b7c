package javax.microedition.lcdui;

// Stand-in for the MIDP canvas: a protected constructor, the full-screen
// switch, the size and the abstract paint.
public abstract class Canvas extends Displayable {
  protected Canvas() {}

  public void setFullScreenMode(boolean mode) {}

  public int getWidth() {
    return 176;
  }

  public int getHeight() {
    return 204;
  }

  protected abstract void paint(Graphics g);

  public final void repaint() {}

  protected void keyPressed(int keyCode) {}
}

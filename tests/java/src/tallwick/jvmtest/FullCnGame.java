package tallwick.jvmtest;

import com.vavivevad.fullscreen.FullCn;
import javax.microedition.lcdui.Graphics;

/** A game canvas built on the generated canvas class; loaded only by FullCnTest's loader. */
public class FullCnGame extends FullCn {
  public FullCnGame() {}

  protected void paint(Graphics g) {
    g.setColor(0x00FF00);
    g.fillRect(0, 0, getWidth(), getHeight());
  }
}

package javax.microedition.lcdui;

import java.util.ArrayList;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Map;
import javax.microedition.midlet.MIDlet;

/** Stand-in display that records backlight and vibration requests. */
public class Display {
  public static final int LIST_ELEMENT = 1;
  public static final int CHOICE_GROUP_ELEMENT = 2;
  public static final int ALERT = 3;
  public static final int COLOR_BACKGROUND = 0;
  public static final int COLOR_FOREGROUND = 1;
  public static final int COLOR_HIGHLIGHTED_BACKGROUND = 2;
  public static final int COLOR_HIGHLIGHTED_FOREGROUND = 3;
  public static final int COLOR_BORDER = 4;
  public static final int COLOR_HIGHLIGHTED_BORDER = 5;

  private static final Map<MIDlet, Display> displays = new IdentityHashMap<>();

  /** Test hooks: whether the effects can be controlled, and the requests made. */
  public boolean controllable = true;
  public final List<Integer> backlightCalls = new ArrayList<>();
  public final List<Integer> vibrateCalls = new ArrayList<>();

  private Displayable current;

  Display() {}

  /** Test hook: a display that belongs to no MIDlet. */
  public static Display createForTest() { return new Display(); }

  public static synchronized Display getDisplay(MIDlet m) {
    if (m == null) throw new NullPointerException();
    return displays.computeIfAbsent(m, k -> new Display());
  }

  public int getColor(int colorSpecifier) { return 0; }
  public int getBorderStyle(boolean highlighted) { return Graphics.SOLID; }
  public boolean isColor() { return true; }
  public int numColors() { return 1 << 24; }
  public int numAlphaLevels() { return 256; }
  public Displayable getCurrent() { return current; }
  public void setCurrent(Displayable nextDisplayable) { current = nextDisplayable; }
  public void setCurrent(Alert alert, Displayable nextDisplayable) { current = nextDisplayable; }
  public void setCurrentItem(Item item) {}
  public void callSerially(Runnable r) { r.run(); }

  public boolean flashBacklight(int duration) {
    if (duration < 0) throw new IllegalArgumentException();
    backlightCalls.add(duration);
    return controllable;
  }

  public boolean vibrate(int duration) {
    if (duration < 0) throw new IllegalArgumentException();
    vibrateCalls.add(duration);
    return controllable;
  }

  public int getBestImageWidth(int imageType) { return 16; }
  public int getBestImageHeight(int imageType) { return 16; }
}

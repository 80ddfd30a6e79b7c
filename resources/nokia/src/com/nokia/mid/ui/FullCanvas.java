package com.nokia.mid.ui;

import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;

/**
 * A canvas that covers the whole screen. On MIDP 2.0 this is a canvas in
 * full-screen mode; commands are refused so that the soft keys keep arriving
 * as key events.
 */
public abstract class FullCanvas extends Canvas {
  public static final int KEY_SOFTKEY1 = -6;
  public static final int KEY_SOFTKEY2 = -7;
  public static final int KEY_SOFTKEY3 = -5;
  public static final int KEY_SEND = -10;
  public static final int KEY_END = -11;
  public static final int KEY_UP_ARROW = -1;
  public static final int KEY_DOWN_ARROW = -2;
  public static final int KEY_LEFT_ARROW = -3;
  public static final int KEY_RIGHT_ARROW = -4;

  protected FullCanvas() {
    super();
    setFullScreenMode(true);
  }

  /** Commands cannot be added to a full canvas. */
  public void addCommand(Command cmd) {
    throw new IllegalStateException();
  }

  /** A command listener would take the soft keys away from the game. */
  public void setCommandListener(CommandListener l) {
    throw new IllegalStateException();
  }
}

package com.vavivevad.fullscreen;

import javax.microedition.lcdui.Canvas;

/**
 * Compile-time shape of the generated canvas class. Tests compile against it
 * and load the real, generated class file at run time instead.
 */
public abstract class FullCn extends Canvas {
  protected FullCn() {}

  public int getWidth() { return 0; }

  public int getHeight() { return 0; }
}

package com.vavivevad.fullscreen;

import javax.microedition.lcdui.Canvas;

// Stand-in for the generated full-screen canvas.
public abstract class FullCn extends Canvas {
  protected FullCn() {
    setFullScreenMode(true);
  }

  public int getWidth() {
    return 128;
  }

  public int getHeight() {
    return 116;
  }
}

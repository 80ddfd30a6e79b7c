package com.nokia.mid.ui;

import javax.microedition.lcdui.Display;

/**
 * Backlight and vibration through the MIDP display. The static calls carry no
 * MIDlet, so the display must be handed over once with setDisplay; until then
 * every effect is skipped silently, as on a device without the feature.
 */
public abstract class DeviceControl {
  private static Display display;

  private DeviceControl() {}

  /** Names the display that receives backlight and vibration requests. */
  public static synchronized void setDisplay(Display d) {
    display = d;
  }

  private static synchronized Display display() {
    return display;
  }

  /**
   * MIDP has no steady backlight level: any level above 0 keeps the light on
   * for as long as the device allows, 0 switches it off.
   */
  public static void setLights(int num, int level) {
    if (num != 0) {
      throw new IllegalArgumentException();
    }
    if (level < 0 || level > 100) {
      throw new IllegalArgumentException();
    }
    Display d = display();
    if (d != null) {
      d.flashBacklight(level == 0 ? 0 : Integer.MAX_VALUE);
    }
  }

  public static void flashLights(long duration) {
    if (duration < 0) {
      throw new IllegalArgumentException();
    }
    Display d = display();
    if (d != null) {
      d.flashBacklight(toMillis(duration));
    }
  }

  public static void startVibra(int freq, long duration) {
    if (freq < 0 || freq > 100 || duration < 0) {
      throw new IllegalArgumentException();
    }
    Display d = display();
    if (d != null && !d.vibrate(freq == 0 ? 0 : toMillis(duration))) {
      throw new IllegalStateException();
    }
  }

  public static void stopVibra() {
    Display d = display();
    if (d != null) {
      d.vibrate(0);
    }
  }

  private static int toMillis(long duration) {
    return duration > Integer.MAX_VALUE ? Integer.MAX_VALUE : (int) duration;
  }
}

package com.nokia.mid.ui;

import javax.microedition.lcdui.Display;

/**
 * Backlight and vibration through the MIDP display. The static calls carry no
 * MIDlet, so the display must be handed over once with setDisplay; until then
 * every effect is skipped silently, as on a device without the feature.
 */
public abstract class DeviceControl {
  // Volatile: the display is named on one thread and used on others.
  private static volatile Display display;

  private DeviceControl() {}

  /** Names the display that receives backlight and vibration requests. */
  public static void setDisplay(Display d) {
    display = d;
  }

  /**
   * MIDP has no steady backlight level: any level above 0 keeps the light on
   * for as long as the device allows, 0 switches it off.
   */
  public static void setLights(int num, int level) {
    if (num != 0 || level < 0 || level > 100) {
      throw new IllegalArgumentException();
    }
    Display d = display;
    if (d != null) {
      d.flashBacklight(level == 0 ? 0 : Integer.MAX_VALUE);
    }
  }

  public static void flashLights(long duration) {
    if (duration < 0) {
      throw new IllegalArgumentException();
    }
    Display d = display;
    if (d != null) {
      d.flashBacklight((int) Math.min(duration, Integer.MAX_VALUE));
    }
  }

  public static void startVibra(int freq, long duration) {
    if (freq < 0 || freq > 100 || duration < 0) {
      throw new IllegalArgumentException();
    }
    Display d = display;
    if (d != null && !d.vibrate(freq == 0 ? 0 : (int) Math.min(duration, Integer.MAX_VALUE))) {
      throw new IllegalStateException();
    }
  }

  public static void stopVibra() {
    Display d = display;
    if (d != null) {
      d.vibrate(0);
    }
  }
}

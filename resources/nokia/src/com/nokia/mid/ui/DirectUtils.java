package com.nokia.mid.ui;

import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/**
 * Factory for DirectGraphics and for mutable images.
 *
 * MIDP mutable images are always opaque. A transparent mutable image is kept
 * as an ordinary mutable image filled with a key colour; the images made here
 * are remembered (weakly) with their key, so that DirectGraphics can draw the
 * key pixels as transparent and can find the image behind a graphics context
 * when pixels are read back.
 *
 * CLDC 1.0 has no weak references, so the table holds the images themselves:
 * it keeps the most recent 32 of them, so that images a game drops are
 * kept alive only until newer ones take their places.
 */
public abstract class DirectUtils {
  /** Stands for a transparent pixel; a colour games rarely draw on purpose. */
  private static final int[] KEY_CANDIDATES = {0xFF00FF, 0x00FF01, 0x010203, 0xFE01FE};

  private static final Image[] images = new Image[32];
  private static final int[] keys = new int[32];  // RGB key, or -1 when opaque
  private static int next;  // the slot the next image takes

  private static Graphics lastGraphics;
  private static DirectGraphicsImplemented lastDirectGraphics;

  private DirectUtils() {}

  /** The DirectGraphics that draws through g; the same object for the same g. */
  public static synchronized DirectGraphics getDirectGraphics(Graphics g) {
    if (g == null) {
      throw new NullPointerException();
    }
    if (g != lastGraphics) {
      lastDirectGraphics = new DirectGraphicsImplemented(g);
      lastGraphics = g;
    }
    return lastDirectGraphics;
  }

  /** Like Image.createImage(byte[], int, int), but the image is mutable. */
  public static Image createImage(byte[] imageData, int imageOffset, int imageLength) {
    Image decoded = Image.createImage(imageData, imageOffset, imageLength);
    int w = decoded.getWidth();
    int h = decoded.getHeight();
    int[] argb = new int[w * h];
    decoded.getRGB(argb, 0, w, 0, 0, w, h);
    int key = unusedKey(argb);
    int keyPixel = -1;
    for (int i = 0; i < argb.length; i++) {
      if ((argb[i] >>> 24) == 0) {
        argb[i] = key;
        keyPixel = i;
      }
    }
    // Drawn without alpha: the key colour stands for the transparent pixels.
    Image image = Image.createImage(w, h);
    image.getGraphics().drawRGB(argb, 0, w, 0, 0, w, h, false);
    register(image, keyPixel);
    return image;
  }

  /**
   * A mutable image filled with argbColor. A colour with alpha 0 makes a
   * transparent image; any other alpha is drawn opaque, as on the phones.
   * An empty size is refused by Image.createImage.
   */
  public static Image createImage(int width, int height, int argbColor) {
    Image image = Image.createImage(width, height);
    int keyPixel = -1;
    if ((argbColor >>> 24) == 0) {
      argbColor = KEY_CANDIDATES[0];
      keyPixel = 0;
    }
    // Graphics.setColor ignores the alpha byte.
    Graphics g = image.getGraphics();
    g.setColor(argbColor);
    g.fillRect(0, 0, width, height);
    register(image, keyPixel);
    return image;
  }

  /** The first key candidate that no opaque pixel has; the last one when all are taken. */
  private static int unusedKey(int[] argb) {
    int k = 0;
    for (int i = 0; i < argb.length; i++) {
      if ((argb[i] >>> 24) != 0 && (argb[i] & 0xFFFFFF) == KEY_CANDIDATES[k]
          && k < KEY_CANDIDATES.length - 1) {
        k++;
        i = -1;  // the next candidate: look at every pixel again
      }
    }
    return KEY_CANDIDATES[k];
  }


  /**
   * Remembers an image; keyPixel is the index of a pixel that holds the
   * transparency key, or -1 for an opaque image. The key is read back because
   * the display may round it.
   */
  private static synchronized void register(Image image, int keyPixel) {
    int key = -1;
    if (keyPixel >= 0) {
      int[] one = new int[1];
      int w = image.getWidth();
      image.getRGB(one, 0, 1, keyPixel % w, keyPixel / w, 1, 1);
      key = one[0] & 0xFFFFFF;
    }
    images[next] = image;
    keys[next] = key;
    next = (next + 1) % images.length;
  }

  /** The RGB transparency key of an image made here, or -1 when it is opaque or unknown. */
  static synchronized int transparentKey(Image image) {
    for (int i = 0; i < images.length && image != null; i++) {
      if (images[i] == image) {
        return keys[i];
      }
    }
    return -1;
  }

  /**
   * Finds which of the images made here g draws into: MIDP cannot tell, so a
   * pixel is drawn at the target's origin and the images are checked for the
   * change; the pixel is then put back. Returns null when none matches (the
   * screen, or an image made elsewhere); that target then keeps the probe
   * pixel at its origin.
   */
  static synchronized Image findImage(Graphics g) {
    // The table fills from slot 0 on, so the images made so far come first.
    if (images[0] == null) {
      return null;
    }
    int[] before = new int[images.length];
    int[] one = new int[1];
    for (int i = 0; i < images.length && images[i] != null; i++) {
      images[i].getRGB(one, 0, 1, 0, 0, 1, 1);
      before[i] = one[0];
    }
    int clipX = g.getClipX();
    int clipY = g.getClipY();
    int clipW = g.getClipWidth();
    int clipH = g.getClipHeight();
    int color = g.getColor();
    int x = -g.getTranslateX();
    int y = -g.getTranslateY();
    g.setClip(x, y, 1, 1);
    Image found = null;
    // Black, then white: one of the two changes the pixel, whatever it was.
    for (int probe = 0; probe <= 0xFFFFFF && found == null; probe += 0xFFFFFF) {
      g.setColor(probe);
      g.fillRect(x, y, 1, 1);
      for (int i = 0; i < images.length && images[i] != null && found == null; i++) {
        images[i].getRGB(one, 0, 1, 0, 0, 1, 1);
        if (one[0] != before[i]) {
          found = images[i];
          g.setColor(before[i]);
          g.fillRect(x, y, 1, 1);
        }
      }
    }
    g.setClip(clipX, clipY, clipW, clipH);
    g.setColor(color);
    return found;
  }
}

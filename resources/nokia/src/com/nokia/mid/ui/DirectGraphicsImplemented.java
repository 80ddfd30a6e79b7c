package com.nokia.mid.ui;

import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/**
 * DirectGraphics on top of a MIDP graphics context.
 *
 * Pixels are converted to 0xAARRGGBB and drawn as an RGB image; alpha 0 is
 * transparent and any other alpha is passed on to the device. Reading pixels
 * back works only on images made by DirectUtils, since MIDP cannot read a
 * graphics context; other contexts refuse getPixels with
 * IllegalArgumentException.
 */
public class DirectGraphicsImplemented implements DirectGraphics {
  private final Graphics g;
  private int alpha = 0xFF;
  private int argbColorSet = -1;
  private Image target;
  private boolean targetSearched;

  public DirectGraphicsImplemented(Graphics g) {
    if (g == null) {
      throw new NullPointerException();
    }
    this.g = g;
  }

  public void setARGBColor(int argbColor) {
    alpha = argbColor >>> 24;
    argbColorSet = argbColor & 0xFFFFFF;
    g.setColor(argbColorSet);
  }

  /** Alpha of the current colour; a colour set through Graphics is opaque. */
  public int getAlphaComponent() {
    return g.getColor() == argbColorSet ? alpha : 0xFF;
  }

  public int getNativePixelFormat() {
    return TYPE_USHORT_4444_ARGB;
  }

  public void drawImage(Image img, int x, int y, int anchor, int manipulation) {
    int w = img.getWidth();  // a null image fails here
    int h = img.getHeight();
    int key = DirectUtils.transparentKey(img);
    if (key != -1) {
      // A transparent image made by DirectUtils: its key pixels become alpha 0.
      int[] argb = new int[w * h];
      img.getRGB(argb, 0, w, 0, 0, w, h);
      for (int i = 0; i < argb.length; i++) {
        if ((argb[i] & 0xFFFFFF) == key) {
          argb[i] = 0;
        }
      }
      img = Image.createRGBImage(argb, w, h, true);
    }
    g.drawRegion(img, 0, 0, w, h, transform(manipulation), x, y, anchor);
  }

  public void drawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int argbColor) {
    drawPolygon(new int[] {x1, x2, x3}, 0, new int[] {y1, y2, y3}, 0, 3, argbColor);
  }

  public void fillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int argbColor) {
    if ((argbColor >>> 24) == 0) {
      return;
    }
    int saved = g.getColor();
    g.setColor(argbColor & 0xFFFFFF);
    g.fillTriangle(x1, y1, x2, y2, x3, y3);
    g.setColor(saved);
  }

  public void drawPolygon(int[] xPoints, int xOffset, int[] yPoints, int yOffset, int nPoints,
      int argbColor) {
    checkPoints(xPoints, xOffset, yPoints, yOffset, nPoints);
    if ((argbColor >>> 24) == 0 || nPoints <= 0) {
      return;
    }
    int saved = g.getColor();
    g.setColor(argbColor & 0xFFFFFF);
    for (int i = 0; i < nPoints; i++) {
      int j = (i + 1) % nPoints;
      g.drawLine(xPoints[xOffset + i], yPoints[yOffset + i],
          xPoints[xOffset + j], yPoints[yOffset + j]);
    }
    g.setColor(saved);
  }

  /**
   * Even-odd fill: a pixel is covered when its centre is inside; a centre on
   * a left edge counts as inside, one on a right edge as outside.
   */
  public void fillPolygon(int[] xPoints, int xOffset, int[] yPoints, int yOffset, int nPoints,
      int argbColor) {
    checkPoints(xPoints, xOffset, yPoints, yOffset, nPoints);
    if ((argbColor >>> 24) == 0 || nPoints < 3) {
      return;
    }
    int top = yPoints[yOffset];
    int bottom = top;
    for (int i = 1; i < nPoints; i++) {
      top = Math.min(top, yPoints[yOffset + i]);
      bottom = Math.max(bottom, yPoints[yOffset + i]);
    }
    top = Math.max(top, g.getClipY());
    bottom = Math.min(bottom, g.getClipY() + g.getClipHeight());
    int saved = g.getColor();
    g.setColor(argbColor & 0xFFFFFF);
    int[] crossings = new int[nPoints];
    for (int row = top; row < bottom; row++) {
      int count = 0;
      for (int i = 0; i < nPoints; i++) {
        int j = (i + 1) % nPoints;
        long x0 = xPoints[xOffset + i];
        // Work in doubled coordinates: the row's centre line is 2 * row + 1;
        // the ends of the edge lie dy0 and dy1 below it.
        long dy0 = 2L * yPoints[yOffset + i] - (2L * row + 1);
        long dy1 = 2L * yPoints[yOffset + j] - (2L * row + 1);
        if ((dy0 ^ dy1) >= 0) {
          continue;  // both ends on the same side: no crossing
        }
        // The crossing lies at num / den.
        long num = x0 * (dy1 - dy0) - dy0 * (xPoints[xOffset + j] - x0);
        long den = dy1 - dy0;
        if (den < 0) {
          num = -num;
          den = -den;
        }
        // First pixel whose centre (px + 1/2) is at or right of num / den:
        // (2 * num - den) / (2 * den) rounded up. Division truncates towards
        // zero, which rounds a negative quotient up already; a positive one
        // needs the divisor less one added first.
        long a = 2 * num - den;
        int first = (int) ((a > 0 ? a + 2 * den - 1 : a) / (2 * den));
        int k = count++;
        while (k > 0 && crossings[k - 1] > first) {
          crossings[k] = crossings[k - 1];
          k--;
        }
        crossings[k] = first;
      }
      // Spans between pairs of crossings; an empty span draws nothing.
      for (int i = 0; i + 1 < count; i += 2) {
        g.fillRect(crossings[i], row, crossings[i + 1] - crossings[i], 1);
      }
    }
    g.setColor(saved);
  }

  private static void checkPoints(int[] xPoints, int xOffset, int[] yPoints, int yOffset,
      int nPoints) {
    if (xPoints == null || yPoints == null) {
      throw new NullPointerException();
    }
    if (nPoints > 0 && (xOffset < 0 || yOffset < 0 || xOffset + nPoints > xPoints.length
        || yOffset + nPoints > yPoints.length)) {
      throw new ArrayIndexOutOfBoundsException();
    }
  }

  // ---- Pixel formats -----------------------------------------------------
  //
  // The six pixel methods share one path for drawing and one for reading. A
  // pixel's place is a bit number in the array: element index times 32 or 16
  // in int and short arrays, the packed bit in byte arrays.

  public void drawPixels(int[] pixels, boolean transparency, int offset, int scanlength, int x,
      int y, int width, int height, int manipulation, int format) {
    draw(pixels, null, transparency, offset, scanlength, x, y, width, height, manipulation, format);
  }

  public void drawPixels(short[] pixels, boolean transparency, int offset, int scanlength, int x,
      int y, int width, int height, int manipulation, int format) {
    draw(pixels, null, transparency, offset, scanlength, x, y, width, height, manipulation, format);
  }

  /** A clear bit of the transparency mask makes the pixel transparent. */
  public void drawPixels(byte[] pixels, byte[] transparencyMask, int offset, int scanlength,
      int x, int y, int width, int height, int manipulation, int format) {
    draw(pixels, transparencyMask, transparencyMask != null, offset, scanlength, x, y, width,
        height, manipulation, format);
  }

  public void getPixels(int[] pixels, int offset, int scanlength, int x, int y, int width,
      int height, int format) {
    read(pixels, null, offset, scanlength, x, y, width, height, format);
  }

  public void getPixels(short[] pixels, int offset, int scanlength, int x, int y, int width,
      int height, int format) {
    read(pixels, null, offset, scanlength, x, y, width, height, format);
  }

  public void getPixels(byte[] pixels, byte[] transparencyMask, int offset, int scanlength,
      int x, int y, int width, int height, int format) {
    read(pixels, transparencyMask, offset, scanlength, x, y, width, height, format);
  }

  /**
   * Reads an area of the target image into pixels. MIDP cannot read a
   * graphics context: the target must be an image made by DirectUtils.
   */
  private void read(Object pixels, byte[] mask, int offset, int scanlength, int x, int y,
      int width, int height, int format) {
    int bits = check(pixels, mask, offset, scanlength, width, height, format);
    if ((x | y) < 0) {  // either negative
      throw new IllegalArgumentException();
    }
    if (!targetSearched) {
      target = DirectUtils.findImage(g);
      targetSearched = true;
    }
    if (target == null) {
      throw new IllegalArgumentException();
    }
    int[] argb = new int[width * height];
    if (argb.length == 0) {
      return;
    }
    target.getRGB(argb, 0, width, x + g.getTranslateX(), y + g.getTranslateY(), width, height);
    int key = DirectUtils.transparentKey(target);
    for (int i = 0; i < argb.length; i++) {
      // Transparent pixels read as 0, with a clear mask.
      int value = 0;
      int opaque = 0;
      if ((argb[i] & 0xFFFFFF) != key) {
        value = fromArgb(argb[i] | 0xFF000000, format);
        opaque = -1;
      }
      long at = position(offset, scanlength, i % width, i / width, bits, format);
      put(pixels, at, bits, value);
      if (mask != null) {
        put(mask, at, bits, opaque);
      }
    }
  }

  /** Draws an area of pixels, after the manipulation, with its top left corner at (x, y). */
  private void draw(Object pixels, byte[] mask, boolean transparency, int offset,
      int scanlength, int x, int y, int width, int height, int manipulation, int format) {
    int bits = check(pixels, mask, offset, scanlength, width, height, format);
    int transform = transform(manipulation);
    int[] argb = new int[width * height];
    if (argb.length == 0) {
      return;
    }
    int value = 0;
    int colour = toArgb(0, format);
    for (int i = 0; i < argb.length; i++) {
      long at = position(offset, scanlength, i % width, i / width, bits, format);
      int v = get(pixels, at, bits);
      // Neighbouring pixels mostly share their value: convert each run once.
      if (v != value) {
        value = v;
        colour = toArgb(v, format);
      }
      argb[i] = colour;
      if (mask != null && get(mask, at, bits) == 0) {
        argb[i] &= 0xFFFFFF;
      }
    }
    if (transform == 0) {
      // Pixels drawn as they are need no image: a game that draws every
      // frame this way would otherwise make one per frame.
      g.drawRGB(argb, 0, width, x, y, width, height, transparency);
    } else {
      g.drawRegion(Image.createRGBImage(argb, width, height, transparency), 0, 0, width, height,
          transform, x, y, Graphics.TOP | Graphics.LEFT);
    }
  }

  /**
   * Checks the arguments of a pixel method, in the order the failures are
   * reported: null array, format the array cannot hold, negative size, an
   * area that does not fit the array (or the mask). Returns the bits a pixel
   * takes.
   */
  private static int check(Object pixels, byte[] mask, int offset, int scanlength, int width,
      int height, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    // Formats as chars: 888 and 8888; 444, 555, 565, 1555 and 4444; bits of byte formats.
    String formats = "\u0378\u22b8";
    int bits = 32;
    int key = format;
    if (pixels instanceof short[]) {
      formats = "\u01bc\u022b\u0235\u0613\u115c";
      bits = 16;
    } else if (pixels instanceof byte[]) {
      formats = "\1\2\4\10";
      bits = format == TYPE_BYTE_1_GRAY_VERTICAL ? 1 : format == TYPE_BYTE_332_RGB ? 8 : format;
      key = bits;
    }
    if (formats.indexOf(key) < 0 || (width | height) < 0
        || format == TYPE_BYTE_1_GRAY_VERTICAL && scanlength <= 0) {
      throw new IllegalArgumentException();
    }
    if (width > 0 && height > 0) {
      // The area fits when no pixel lies before the array's start and its
      // last pixel exists: reading that pixel fails otherwise.
      long low = Long.MAX_VALUE;
      long high = -1;
      for (int corner = 0; corner < 4; corner++) {
        long at = position(offset, scanlength, (width - 1) * (corner & 1),
            (height - 1) * (corner >> 1), bits, format);
        low = Math.min(low, at);
        high = Math.max(high, at);
      }
      if (low < 0 || offset < 0 || high >= 0x100000000L) {
        throw new ArrayIndexOutOfBoundsException();
      }
      get(pixels, high, bits);
      if (mask != null) {
        get(mask, high, bits);
      }
    }
    return bits;
  }

  /**
   * Bit number of a pixel. Horizontal formats run on across row ends,
   * counting offset and scanlength in pixels; the vertical format packs eight
   * rows per byte, top row in the lowest bit.
   */
  private static long position(int offset, int scanlength, int col, int row, int bits,
      int format) {
    if (format == TYPE_BYTE_1_GRAY_VERTICAL) {
      long y = offset / scanlength + row;
      long x = offset % scanlength + col;
      return ((y / 8) * scanlength + x) * 8 + 7 - (y % 8);
    }
    return ((long) offset + col + (long) row * scanlength) * bits;
  }

  /** The pixel value at bit number at. */
  private static int get(Object pixels, long at, int bits) {
    if (pixels instanceof int[]) {
      return ((int[]) pixels)[(int) (at >> 5)];
    }
    if (pixels instanceof short[]) {
      return ((short[]) pixels)[(int) (at >> 4)] & 0xFFFF;
    }
    return ((byte[]) pixels)[(int) (at >> 3)] >> (8 - bits - (int) (at & 7)) & ((1 << bits) - 1);
  }

  private static void put(Object pixels, long at, int bits, int value) {
    int index = (int) (at >> 3);
    if (pixels instanceof int[]) {
      ((int[]) pixels)[index >> 2] = value;
    } else if (pixels instanceof short[]) {
      ((short[]) pixels)[index >> 1] = (short) value;
    } else {
      int shift = 8 - bits - (int) (at & 7);
      int mask = ((1 << bits) - 1) << shift;
      byte[] data = (byte[]) pixels;
      data[index] = (byte) ((data[index] & ~mask) | ((value << shift) & mask));
    }
  }

  /**
   * ARGB of a pixel value. The number of a colour format spells its channel
   * widths from alpha to blue (TYPE_USHORT_565_RGB: 5, 6 and 5 bits); each
   * channel widens to 8 bits by repeating its bits, and a format without
   * alpha is opaque. Grey formats put one level in all three channels; in the
   * 1-bit formats a set bit is dark.
   */
  private static int toArgb(int value, int format) {
    if (format < 10) {
      int bits = format < 0 ? 1 : format;
      return 0xFF000000 | widen(bits == 1 ? value ^ 1 : value, bits) * 0x010101;
    }
    int argb = format < 1000 ? 0xFF000000 : 0;
    for (int shift = 0; format > 0; shift += 8, format /= 10) {
      int width = format % 10;
      argb |= widen(value & ((1 << width) - 1), width) << shift;
      value >>>= width;
    }
    return argb;
  }

  private static int widen(int value, int width) {
    int wide = value << (8 - width);
    for (int done = width; done < 8; done += width) {
      wide |= wide >> width;
    }
    return wide;
  }

  /**
   * The pixel value of an opaque ARGB colour: channels cut to their widths,
   * greys from the luma, rounded.
   */
  private static int fromArgb(int argb, int format) {
    if (format < 10) {
      int bits = format < 0 ? 1 : format;
      int luma = ((argb >> 16 & 0xFF) * 299 + (argb >> 8 & 0xFF) * 587 + (argb & 0xFF) * 114)
          / 1000;
      int level = (luma * ((1 << bits) - 1) + 0x7F) / 0xFF;
      return bits == 1 ? level ^ 1 : level;
    }
    int value = 0;
    for (int shift = 0, at = 0; format > 0; shift += 8, format /= 10) {
      int width = format % 10;
      value |= (argb >>> shift & 0xFF) >> (8 - width) << at;
      at += width;
    }
    return value;
  }

  /**
   * The MIDP drawRegion transform of a manipulation, from a table of one
   * digit per [rotation / 90][flip H + 2 * flip V] (rotation counter-clockwise
   * first, then the flips): no rotation: none, mirror, mirror+rot180, rot180;
   * then 90, 180 and 270 degrees. Flip H is bit 13 of the manipulation, flip V
   * bit 14.
   */
  private static int transform(int manipulation) {
    int rotation = manipulation & ~(FLIP_HORIZONTAL | FLIP_VERTICAL);
    if (rotation % 90 != 0 || rotation / 90 >>> 2 != 0) {  // only 0, 90, 180 and 270
      throw new IllegalArgumentException();
    }
    return "0213674531205476".charAt(rotation / 90 * 4 + (manipulation >> 13 & 3)) - '0';
  }

}

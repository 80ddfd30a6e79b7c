package com.nokia.mid.ui;

import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/**
 * DirectGraphics on top of a MIDP graphics context.
 *
 * Pixels are converted to 0xAARRGGBB and drawn with drawRGB; alpha 0 is
 * transparent and any other alpha is passed on to the device. Reading pixels
 * back works only on images made by DirectUtils, since MIDP cannot read a
 * graphics context; other contexts refuse getPixels with
 * IllegalArgumentException.
 */
public class DirectGraphicsImplemented implements DirectGraphics {
  private static final int FLIPS = FLIP_HORIZONTAL | FLIP_VERTICAL;

  /**
   * MIDP drawRegion transform per [rotation / 90][flip H + 2 * flip V], one
   * digit each (a string costs the class file less than an array):
   * no rotation: none, mirror, mirror+rot180, rot180; then 90, 180 and 270
   * degrees counter-clockwise.
   */
  private static final String TRANSFORMS = "0213" + "6745" + "3120" + "5476";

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
    if (img == null) {
      throw new NullPointerException();
    }
    int transform = TRANSFORMS.charAt(manipulationIndex(manipulation)) - '0';
    int w = img.getWidth();
    int h = img.getHeight();
    int key = DirectUtils.transparentKey(img);
    Image source = img;
    if (key != -1) {
      int[] argb = new int[w * h];
      img.getRGB(argb, 0, w, 0, 0, w, h);
      for (int i = 0; i < argb.length; i++) {
        if ((argb[i] & 0xFFFFFF) == key) {
          argb[i] = 0;
        }
      }
      source = Image.createRGBImage(argb, w, h, true);
    }
    g.drawRegion(source, 0, 0, w, h, transform, x, y, anchor);
  }

  public void drawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int argbColor) {
    if ((argbColor >>> 24) == 0) {
      return;
    }
    int saved = g.getColor();
    g.setColor(argbColor & 0xFFFFFF);
    g.drawLine(x1, y1, x2, y2);
    g.drawLine(x2, y2, x3, y3);
    g.drawLine(x3, y3, x1, y1);
    g.setColor(saved);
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
        long y0 = yPoints[yOffset + i];
        long x1 = xPoints[xOffset + j];
        long y1 = yPoints[yOffset + j];
        // Work in doubled coordinates: the row's centre line is 2 * row + 1.
        long centre = 2L * row + 1;
        if ((2 * y0 < centre) == (2 * y1 < centre)) {
          continue;
        }
        long num = 2 * x0 * (y1 - y0) + (centre - 2 * y0) * (x1 - x0);
        long den = 2 * (y1 - y0);
        if (den < 0) {
          num = -num;
          den = -den;
        }
        // First pixel whose centre (px + 1/2) is at or right of num / den.
        int first = (int) ceilDiv(2 * num - den, 2 * den);
        int k = count++;
        while (k > 0 && crossings[k - 1] > first) {
          crossings[k] = crossings[k - 1];
          k--;
        }
        crossings[k] = first;
      }
      for (int i = 0; i + 1 < count; i += 2) {
        if (crossings[i + 1] > crossings[i]) {
          g.fillRect(crossings[i], row, crossings[i + 1] - crossings[i], 1);
        }
      }
    }
    g.setColor(saved);
  }

  private static long ceilDiv(long a, long b) {
    long q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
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

  public void drawPixels(int[] pixels, boolean transparency, int offset, int scanlength, int x,
      int y, int width, int height, int manipulation, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    if (format != TYPE_INT_888_RGB && format != TYPE_INT_8888_ARGB) {
      throw bad();
    }
    int m = manipulationIndex(manipulation);
    checkSize(width, height);
    checkRange(pixels.length, offset, scanlength, width, height);
    int[] argb = new int[width * height];
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        int p = pixels[offset + row * scanlength + col];
        argb[row * width + col] = format == TYPE_INT_888_RGB ? p | 0xFF000000 : p;
      }
    }
    draw(argb, width, height, x, y, m, transparency);
  }

  public void drawPixels(short[] pixels, boolean transparency, int offset, int scanlength, int x,
      int y, int width, int height, int manipulation, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    checkShortFormat(format);
    int m = manipulationIndex(manipulation);
    checkSize(width, height);
    checkRange(pixels.length, offset, scanlength, width, height);
    int[] argb = new int[width * height];
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        argb[row * width + col] =
            shortToArgb(pixels[offset + row * scanlength + col] & 0xFFFF, format);
      }
    }
    draw(argb, width, height, x, y, m, transparency);
  }

  public void drawPixels(byte[] pixels, byte[] transparencyMask, int offset, int scanlength,
      int x, int y, int width, int height, int manipulation, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    int bits = byteFormatBits(format);
    int m = manipulationIndex(manipulation);
    checkSize(width, height);
    checkByteRange(pixels, offset, scanlength, width, height, bits, format);
    if (transparencyMask != null) {
      checkByteRange(transparencyMask, offset, scanlength, width, height, bits, format);
    }
    int[] argb = new int[width * height];
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        int value = readBits(pixels, offset, scanlength, col, row, bits, format);
        int opaque = transparencyMask == null
            || readBits(transparencyMask, offset, scanlength, col, row, bits, format) != 0
            ? 0xFF000000 : 0;
        argb[row * width + col] = opaque | byteToRgb(value, format);
      }
    }
    draw(argb, width, height, x, y, m, transparencyMask != null);
  }

  public void getPixels(int[] pixels, int offset, int scanlength, int x, int y, int width,
      int height, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    if (format != TYPE_INT_888_RGB && format != TYPE_INT_8888_ARGB) {
      throw bad();
    }
    checkReadArea(x, y, width, height);
    checkRange(pixels.length, offset, scanlength, width, height);
    int[] argb = read(x, y, width, height);
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        int p = argb[row * width + col];
        pixels[offset + row * scanlength + col] = format == TYPE_INT_888_RGB ? p & 0xFFFFFF : p;
      }
    }
  }

  public void getPixels(short[] pixels, int offset, int scanlength, int x, int y, int width,
      int height, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    checkShortFormat(format);
    checkReadArea(x, y, width, height);
    checkRange(pixels.length, offset, scanlength, width, height);
    int[] argb = read(x, y, width, height);
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        pixels[offset + row * scanlength + col] =
            (short) argbToShort(argb[row * width + col], format);
      }
    }
  }

  public void getPixels(byte[] pixels, byte[] transparencyMask, int offset, int scanlength,
      int x, int y, int width, int height, int format) {
    if (pixels == null) {
      throw new NullPointerException();
    }
    int bits = byteFormatBits(format);
    checkReadArea(x, y, width, height);
    checkByteRange(pixels, offset, scanlength, width, height, bits, format);
    if (transparencyMask != null) {
      checkByteRange(transparencyMask, offset, scanlength, width, height, bits, format);
    }
    int[] argb = read(x, y, width, height);
    int all = (1 << bits) - 1;
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        int p = argb[row * width + col];
        boolean opaque = (p >>> 24) != 0;
        writeBits(pixels, offset, scanlength, col, row, bits, format,
            opaque ? rgbToByte(p, format) : 0);
        if (transparencyMask != null) {
          writeBits(transparencyMask, offset, scanlength, col, row, bits, format,
              opaque ? all : 0);
        }
      }
    }
  }

  /** Draws width x height ARGB pixels at (x, y) after the manipulation. */
  private void draw(int[] argb, int width, int height, int x, int y, int m,
      boolean processAlpha) {
    if (width == 0 || height == 0) {
      return;
    }
    int rotation = m / 4;
    boolean flipH = (m & 1) != 0;
    boolean flipV = (m & 2) != 0;
    int outW = rotation % 2 == 0 ? width : height;
    int outH = rotation % 2 == 0 ? height : width;
    int[] out = argb;
    if (m != 0) {
      out = new int[argb.length];
      for (int row = 0; row < height; row++) {
        for (int col = 0; col < width; col++) {
          int dx;
          int dy;
          // Rotation counter-clockwise first, then the vertical and the horizontal flip.
          if (rotation == 0) {
            dx = col;
            dy = row;
          } else if (rotation == 1) {
            dx = row;
            dy = width - 1 - col;
          } else if (rotation == 2) {
            dx = width - 1 - col;
            dy = height - 1 - row;
          } else {
            dx = height - 1 - row;
            dy = col;
          }
          if (flipV) {
            dy = outH - 1 - dy;
          }
          if (flipH) {
            dx = outW - 1 - dx;
          }
          out[dy * outW + dx] = argb[row * width + col];
        }
      }
    }
    g.drawRGB(out, 0, outW, x, y, outW, outH, processAlpha);
  }

  /** ARGB of an area of the target image; transparent pixels read as 0. */
  private int[] read(int x, int y, int width, int height) {
    if (!targetSearched) {
      target = DirectUtils.findImage(g);
      targetSearched = true;
    }
    if (target == null) {
      throw bad();
    }
    int[] argb = new int[width * height];
    if (argb.length == 0) {
      return argb;
    }
    target.getRGB(argb, 0, width, x + g.getTranslateX(), y + g.getTranslateY(), width, height);
    int key = DirectUtils.transparentKey(target);
    for (int i = 0; i < argb.length; i++) {
      argb[i] = (argb[i] & 0xFFFFFF) == key ? 0 : argb[i] | 0xFF000000;
    }
    return argb;
  }

  /** Index into TRANSFORMS: rotation / 90 * 4 + flip H + 2 * flip V. */
  private static int manipulationIndex(int manipulation) {
    int rotation = manipulation & ~FLIPS;
    if (rotation != 0 && rotation != ROTATE_90 && rotation != ROTATE_180
        && rotation != ROTATE_270) {
      throw bad();
    }
    return rotation / 90 * 4 + ((manipulation & FLIP_HORIZONTAL) != 0 ? 1 : 0)
        + ((manipulation & FLIP_VERTICAL) != 0 ? 2 : 0);
  }

  private static void checkSize(int width, int height) {
    if (width < 0 || height < 0) {
      throw bad();
    }
  }

  private static void checkReadArea(int x, int y, int width, int height) {
    checkSize(width, height);
    if (x < 0 || y < 0) {
      throw bad();
    }
  }

  /** Every index offset + col + row * scanlength of the area lies in the array. */
  private static void checkRange(int length, int offset, int scanlength, int width, int height) {
    if (width == 0 || height == 0) {
      return;
    }
    long lastRow = (long) (height - 1) * scanlength;
    long low = offset + Math.min(0, lastRow);
    long high = offset + Math.max(0, lastRow) + width - 1;
    if (low < 0 || high >= length) {
      throw new ArrayIndexOutOfBoundsException();
    }
  }

  private static void checkShortFormat(int format) {
    if (format != TYPE_USHORT_4444_ARGB && format != TYPE_USHORT_444_RGB
        && format != TYPE_USHORT_555_RGB && format != TYPE_USHORT_1555_ARGB
        && format != TYPE_USHORT_565_RGB) {
      throw bad();
    }
  }

  private static int shortToArgb(int p, int format) {
    switch (format) {
      case TYPE_USHORT_4444_ARGB:
        return nibble(p >> 12) << 24 | nibble(p >> 8) << 16 | nibble(p >> 4) << 8 | nibble(p);
      case TYPE_USHORT_444_RGB:
        return 0xFF000000 | nibble(p >> 8) << 16 | nibble(p >> 4) << 8 | nibble(p);
      case TYPE_USHORT_555_RGB:
        return 0xFF000000 | five(p >> 10) << 16 | five(p >> 5) << 8 | five(p);
      case TYPE_USHORT_1555_ARGB:
        return ((p & 0x8000) != 0 ? 0xFF000000 : 0)
            | five(p >> 10) << 16 | five(p >> 5) << 8 | five(p);
      default:  // TYPE_USHORT_565_RGB
        return 0xFF000000 | five(p >> 11) << 16 | six(p >> 5) << 8 | five(p);
    }
  }

  private static int argbToShort(int p, int format) {
    int a = p >>> 24;
    int r = (p >> 16) & 0xFF;
    int gr = (p >> 8) & 0xFF;
    int b = p & 0xFF;
    switch (format) {
      case TYPE_USHORT_4444_ARGB:
        return (a >> 4) << 12 | (r >> 4) << 8 | (gr >> 4) << 4 | b >> 4;
      case TYPE_USHORT_444_RGB:
        return (r >> 4) << 8 | (gr >> 4) << 4 | b >> 4;
      case TYPE_USHORT_555_RGB:
        return (r >> 3) << 10 | (gr >> 3) << 5 | b >> 3;
      case TYPE_USHORT_1555_ARGB:
        return (a != 0 ? 0x8000 : 0) | (r >> 3) << 10 | (gr >> 3) << 5 | b >> 3;
      default:  // TYPE_USHORT_565_RGB
        return (r >> 3) << 11 | (gr >> 2) << 5 | b >> 3;
    }
  }

  private static int nibble(int v) {
    return (v & 0xF) * 0x11;
  }

  private static int five(int v) {
    v &= 0x1F;
    return v << 3 | v >> 2;
  }

  private static int six(int v) {
    v &= 0x3F;
    return v << 2 | v >> 4;
  }

  /** Bits per pixel of a byte format; unknown formats are refused. */
  private static int byteFormatBits(int format) {
    switch (format) {
      case TYPE_BYTE_1_GRAY:
      case TYPE_BYTE_1_GRAY_VERTICAL:
        return 1;
      case TYPE_BYTE_2_GRAY:
        return 2;
      case TYPE_BYTE_4_GRAY:
        return 4;
      case TYPE_BYTE_8_GRAY:
      case TYPE_BYTE_332_RGB:
        return 8;
      default:
        throw bad();
    }
  }

  /**
   * Bit number (0 = most significant bit of byte 0) of a pixel. Horizontal
   * formats run on across row ends, counting offset and scanlength in pixels;
   * the vertical format packs eight rows per byte, top row in the lowest bit.
   */
  private static long bitPosition(int offset, int scanlength, int col, int row, int bits,
      int format) {
    if (format == TYPE_BYTE_1_GRAY_VERTICAL) {
      long y = offset / scanlength + row;
      long x = offset % scanlength + col;
      return ((y / 8) * scanlength + x) * 8 + 7 - (y % 8);
    }
    return ((long) offset + col + (long) row * scanlength) * bits;
  }

  private static void checkByteRange(byte[] data, int offset, int scanlength, int width,
      int height, int bits, int format) {
    if (width == 0 || height == 0) {
      return;
    }
    if (format == TYPE_BYTE_1_GRAY_VERTICAL && scanlength <= 0) {
      throw bad();
    }
    long low = Long.MAX_VALUE;
    long high = Long.MIN_VALUE;
    int[] cols = {0, width - 1};
    int[] rows = {0, height - 1};
    for (int c = 0; c < 2; c++) {
      for (int r = 0; r < 2; r++) {
        long bit = bitPosition(offset, scanlength, cols[c], rows[r], bits, format);
        low = Math.min(low, bit);
        high = Math.max(high, bit);
      }
    }
    if (low < 0 || offset < 0 || high / 8 >= data.length) {
      throw new ArrayIndexOutOfBoundsException();
    }
  }

  private static int readBits(byte[] data, int offset, int scanlength, int col, int row,
      int bits, int format) {
    long bit = bitPosition(offset, scanlength, col, row, bits, format);
    int shift = 8 - bits - (int) (bit % 8);
    return (data[(int) (bit / 8)] >> shift) & ((1 << bits) - 1);
  }

  private static void writeBits(byte[] data, int offset, int scanlength, int col, int row,
      int bits, int format, int value) {
    long bit = bitPosition(offset, scanlength, col, row, bits, format);
    int shift = 8 - bits - (int) (bit % 8);
    int mask = ((1 << bits) - 1) << shift;
    int index = (int) (bit / 8);
    data[index] = (byte) ((data[index] & ~mask) | ((value << shift) & mask));
  }

  /** 1-bit formats: a set bit is a dark pixel. Other greys: 0 is black. */
  private static int byteToRgb(int value, int format) {
    if (format == TYPE_BYTE_332_RGB) {
      int r = (value >> 5) & 7;
      int gr = (value >> 2) & 7;
      int b = value & 3;
      return (r << 5 | r << 2 | r >> 1) << 16 | (gr << 5 | gr << 2 | gr >> 1) << 8 | b * 0x55;
    }
    int level;
    if (format == TYPE_BYTE_1_GRAY || format == TYPE_BYTE_1_GRAY_VERTICAL) {
      level = value != 0 ? 0 : 0xFF;
    } else {
      int max = (1 << byteFormatBits(format)) - 1;
      level = value * 0xFF / max;
    }
    return level << 16 | level << 8 | level;
  }

  private static int rgbToByte(int p, int format) {
    int r = (p >> 16) & 0xFF;
    int gr = (p >> 8) & 0xFF;
    int b = p & 0xFF;
    if (format == TYPE_BYTE_332_RGB) {
      return (r >> 5) << 5 | (gr >> 5) << 2 | b >> 6;
    }
    int luma = (r * 299 + gr * 587 + b * 114) / 1000;
    if (format == TYPE_BYTE_1_GRAY || format == TYPE_BYTE_1_GRAY_VERTICAL) {
      return luma < 0x80 ? 1 : 0;
    }
    int max = (1 << byteFormatBits(format)) - 1;
    return (luma * max + 0x7F) / 0xFF;
  }

  /** The failure the API names for arguments it cannot take. */
  private static IllegalArgumentException bad() {
    return new IllegalArgumentException();
  }
}

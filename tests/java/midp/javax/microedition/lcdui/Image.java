package javax.microedition.lcdui;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;

/** Stand-in image: an ARGB buffer. Mutable images stay opaque, as on a phone. */
public class Image {
  final int width;
  final int height;
  final int[] pixels;
  final boolean mutable;

  Image(int width, int height, int[] pixels, boolean mutable) {
    this.width = width;
    this.height = height;
    this.pixels = pixels;
    this.mutable = mutable;
  }

  public static Image createImage(int width, int height) {
    if (width <= 0 || height <= 0) throw new IllegalArgumentException();
    int[] pixels = new int[width * height];
    java.util.Arrays.fill(pixels, 0xFFFFFFFF);
    return new Image(width, height, pixels, true);
  }

  public static Image createImage(Image source) {
    if (!source.mutable) return source;
    return new Image(source.width, source.height, source.pixels.clone(), false);
  }

  public static Image createImage(String name) throws IOException {
    InputStream in = Image.class.getResourceAsStream(name);
    if (in == null) throw new IOException("No resource " + name);
    return createImage(in);
  }

  public static Image createImage(byte[] imageData, int imageOffset, int imageLength) {
    if (imageOffset < 0 || imageLength < 0 || imageOffset + imageLength > imageData.length) {
      throw new ArrayIndexOutOfBoundsException();
    }
    try {
      return decode(new ByteArrayInputStream(imageData, imageOffset, imageLength));
    } catch (IOException e) {
      throw new IllegalArgumentException(e.getMessage());
    }
  }

  public static Image createImage(Image image, int x, int y, int width, int height,
      int transform) {
    Region r = new Region(image, x, y, width, height, transform);
    int[] out = new int[r.outWidth * r.outHeight];
    for (int sy = 0; sy < height; sy++) {
      for (int sx = 0; sx < width; sx++) {
        int[] d = r.map(sx, sy);
        out[d[1] * r.outWidth + d[0]] = image.pixels[(y + sy) * image.width + x + sx];
      }
    }
    return new Image(r.outWidth, r.outHeight, out, false);
  }

  public static Image createImage(InputStream stream) throws IOException {
    if (stream == null) throw new NullPointerException();
    return decode(stream);
  }

  public static Image createRGBImage(int[] rgb, int width, int height, boolean processAlpha) {
    if (width <= 0 || height <= 0) throw new IllegalArgumentException();
    if (rgb.length < width * height) throw new ArrayIndexOutOfBoundsException();
    int[] pixels = new int[width * height];
    for (int i = 0; i < pixels.length; i++) {
      pixels[i] = processAlpha ? rgb[i] : rgb[i] | 0xFF000000;
    }
    return new Image(width, height, pixels, false);
  }

  private static Image decode(InputStream in) throws IOException {
    java.awt.image.BufferedImage decoded = javax.imageio.ImageIO.read(in);
    if (decoded == null) throw new IOException("Not an image");
    int w = decoded.getWidth();
    int h = decoded.getHeight();
    int[] pixels = decoded.getRGB(0, 0, w, h, null, 0, w);
    return new Image(w, h, pixels, false);
  }

  public Graphics getGraphics() {
    if (!mutable) throw new IllegalStateException("Immutable image");
    return new Graphics(this);
  }

  public int getWidth() { return width; }
  public int getHeight() { return height; }
  public boolean isMutable() { return mutable; }

  public void getRGB(int[] rgbData, int offset, int scanlength, int x, int y, int width,
      int height) {
    if (rgbData == null) throw new NullPointerException();
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > this.width
        || y + height > this.height) {
      throw new IllegalArgumentException("Area outside the image");
    }
    if (Math.abs(scanlength) < width) throw new IllegalArgumentException("Scanlength too short");
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        rgbData[offset + row * scanlength + col] = pixels[(y + row) * this.width + x + col];
      }
    }
  }

  /** Test hook: the pixel at (x, y) as 0xAARRGGBB. */
  public int pixelForTest(int x, int y) { return pixels[y * width + x]; }

  /** Test hook: a copy of all pixels, row by row. */
  public int[] pixelsForTest() { return pixels.clone(); }

  /** A source region with a transform, mapped onto its transformed box. */
  static final class Region {
    final int width;
    final int height;
    final int outWidth;
    final int outHeight;
    private final boolean mirror;
    private final int clockwiseQuarters;

    Region(Image src, int x, int y, int width, int height, int transform) {
      if (src == null) throw new NullPointerException();
      if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > src.width
          || y + height > src.height) {
        throw new IllegalArgumentException("Region outside the source image");
      }
      // Sprite transforms: mirror about the vertical centre first, then turn clockwise.
      switch (transform) {
        case 0: mirror = false; clockwiseQuarters = 0; break;  // TRANS_NONE
        case 5: mirror = false; clockwiseQuarters = 1; break;  // TRANS_ROT90
        case 3: mirror = false; clockwiseQuarters = 2; break;  // TRANS_ROT180
        case 6: mirror = false; clockwiseQuarters = 3; break;  // TRANS_ROT270
        case 2: mirror = true; clockwiseQuarters = 0; break;   // TRANS_MIRROR
        case 7: mirror = true; clockwiseQuarters = 1; break;   // TRANS_MIRROR_ROT90
        case 1: mirror = true; clockwiseQuarters = 2; break;   // TRANS_MIRROR_ROT180
        case 4: mirror = true; clockwiseQuarters = 3; break;   // TRANS_MIRROR_ROT270
        default: throw new IllegalArgumentException("Bad transform " + transform);
      }
      this.width = width;
      this.height = height;
      boolean swap = clockwiseQuarters % 2 == 1;
      outWidth = swap ? height : width;
      outHeight = swap ? width : height;
    }

    /** Position in the transformed box of source pixel (sx, sy) of the region. */
    int[] map(int sx, int sy) {
      int x = mirror ? width - 1 - sx : sx;
      int y = sy;
      switch (clockwiseQuarters) {
        case 1: return new int[] {height - 1 - y, x};
        case 2: return new int[] {width - 1 - x, height - 1 - y};
        case 3: return new int[] {y, width - 1 - x};
        default: return new int[] {x, y};
      }
    }
  }
}

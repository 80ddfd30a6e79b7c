package tallwick.jvmtest;

import com.nokia.mid.ui.DirectGraphics;
import com.nokia.mid.ui.DirectUtils;
import java.awt.geom.Path2D;
import java.util.Random;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/** DirectGraphics on the MIDP stand-in: pixel formats, manipulations, fills. */
public final class DirectGraphicsTest {
  private static final int W = 7;
  private static final int H = 5;
  private static final int X = 2;
  private static final int Y = 1;

  private DirectGraphicsTest() {}

  private static DirectGraphics on(Image image) {
    return DirectUtils.getDirectGraphics(image.getGraphics());
  }

  /** A packed-array format with what its values look like. */
  record Format(String name, int format, boolean alpha) {}

  static final Format[] INT_FORMATS = {
    new Format("INT_888_RGB", DirectGraphics.TYPE_INT_888_RGB, false),
    new Format("INT_8888_ARGB", DirectGraphics.TYPE_INT_8888_ARGB, true),
  };
  static final Format[] SHORT_FORMATS = {
    new Format("USHORT_4444_ARGB", DirectGraphics.TYPE_USHORT_4444_ARGB, true),
    new Format("USHORT_444_RGB", DirectGraphics.TYPE_USHORT_444_RGB, false),
    new Format("USHORT_555_RGB", DirectGraphics.TYPE_USHORT_555_RGB, false),
    new Format("USHORT_1555_ARGB", DirectGraphics.TYPE_USHORT_1555_ARGB, true),
    new Format("USHORT_565_RGB", DirectGraphics.TYPE_USHORT_565_RGB, false),
  };

  /** An image to draw into: transparent for formats with alpha, so alpha 0 survives. */
  private static Image target(boolean alpha) {
    return DirectUtils.createImage(12, 9, alpha ? 0x00000000 : 0xFF808080);
  }

  /**
   * Reads the area back twice, into a copy of the source and into its
   * complement: the copy must come back unchanged (right values inside, nothing
   * touched outside) and the two must agree on exactly the area's elements.
   */
  public static void testIntPixelsRoundTrip() {
    Random random = new Random(1);
    for (Format f : INT_FORMATS) {
      int offset = 3;
      int scan = W + 4;
      int[] source = new int[offset + scan * H];
      for (int i = 0; i < source.length; i++) {
        int p = random.nextInt();
        if (!f.alpha()) p &= 0xFFFFFF;
        else p = random.nextInt(4) == 0 ? 0 : p | 0xFF000000;
        source[i] = p;
      }
      Image image = target(f.alpha());
      DirectGraphics dg = on(image);
      dg.drawPixels(source, f.alpha(), offset, scan, X, Y, W, H, 0, f.format());
      int[] same = source.clone();
      int[] inverse = new int[source.length];
      for (int i = 0; i < source.length; i++) inverse[i] = ~source[i];
      dg.getPixels(same, offset, scan, X, Y, W, H, f.format());
      dg.getPixels(inverse, offset, scan, X, Y, W, H, f.format());
      Check.equal(source, same, f.name());
      int agree = 0;
      for (int i = 0; i < source.length; i++) agree += same[i] == inverse[i] ? 1 : 0;
      Check.equal(W * H, agree, f.name() + " elements written");
    }
  }

  private static int randomShort(Random random, int format) {
    int p = random.nextInt(0x10000);
    switch (format) {
      case DirectGraphics.TYPE_USHORT_4444_ARGB:
        return random.nextInt(4) == 0 ? 0 : p | 0xF000;
      case DirectGraphics.TYPE_USHORT_1555_ARGB:
        return random.nextInt(4) == 0 ? 0 : p | 0x8000;
      case DirectGraphics.TYPE_USHORT_444_RGB:
        return p & 0x0FFF;
      case DirectGraphics.TYPE_USHORT_555_RGB:
        return p & 0x7FFF;
      default:
        return p;
    }
  }

  public static void testShortPixelsRoundTrip() {
    Random random = new Random(2);
    for (Format f : SHORT_FORMATS) {
      int offset = 5;
      int scan = W + 1;
      short[] source = new short[offset + scan * H + 2];
      for (int i = 0; i < source.length; i++) source[i] = (short) randomShort(random, f.format());
      Image image = target(f.alpha());
      DirectGraphics dg = on(image);
      dg.drawPixels(source, f.alpha(), offset, scan, X, Y, W, H, 0, f.format());
      short[] same = source.clone();
      short[] inverse = new short[source.length];
      for (int i = 0; i < source.length; i++) inverse[i] = (short) ~source[i];
      dg.getPixels(same, offset, scan, X, Y, W, H, f.format());
      dg.getPixels(inverse, offset, scan, X, Y, W, H, f.format());
      Check.equal(source, same, f.name());
      int agree = 0;
      for (int i = 0; i < source.length; i++) agree += same[i] == inverse[i] ? 1 : 0;
      Check.equal(W * H, agree, f.name() + " elements written");
    }
  }

  private static int bitsAgreeing(byte[] a, byte[] b) {
    int n = 0;
    for (int i = 0; i < a.length; i++) n += Integer.bitCount(~(a[i] ^ b[i]) & 0xFF);
    return n;
  }

  /** A byte format, the bits a pixel takes, and the offset and scanlength to use. */
  record ByteFormat(String name, int format, int bits, int offset, int scan) {}

  static final ByteFormat[] BYTE_FORMATS = {
    new ByteFormat("BYTE_1_GRAY", DirectGraphics.TYPE_BYTE_1_GRAY, 1, 3, 13),
    new ByteFormat("BYTE_1_GRAY_VERTICAL", DirectGraphics.TYPE_BYTE_1_GRAY_VERTICAL, 1, 16, 15),
    new ByteFormat("BYTE_2_GRAY", DirectGraphics.TYPE_BYTE_2_GRAY, 2, 1, 9),
    new ByteFormat("BYTE_4_GRAY", DirectGraphics.TYPE_BYTE_4_GRAY, 4, 1, 9),
    new ByteFormat("BYTE_8_GRAY", DirectGraphics.TYPE_BYTE_8_GRAY, 8, 2, 8),
    new ByteFormat("BYTE_332_RGB", DirectGraphics.TYPE_BYTE_332_RGB, 8, 2, 8),
  };

  /**
   * Byte formats with and without a transparency mask. Transparent pixels read
   * back as 0 in both arrays, so the source holds 0 wherever its mask does.
   */
  public static void testBytePixelsRoundTrip() {
    Random random = new Random(3);
    for (ByteFormat f : BYTE_FORMATS) {
      for (boolean masked : new boolean[] {false, true}) {
        String name = f.name() + (masked ? " with mask" : "");
        byte[] source = new byte[48];
        byte[] mask = new byte[48];
        random.nextBytes(source);
        if (masked) {
          // Each pixel's mask is all ones or all zeros, in whole-pixel groups.
          int group = (1 << f.bits()) - 1;
          for (int i = 0; i < mask.length; i++) {
            int m = 0;
            for (int s = 0; s < 8; s += f.bits()) {
              if (random.nextInt(3) != 0) m |= group << s;
            }
            mask[i] = (byte) m;
            source[i] &= mask[i];
          }
        }
        Image image = target(masked);
        DirectGraphics dg = on(image);
        dg.drawPixels(source, masked ? mask : null, f.offset(), f.scan(), X, Y, W, H, 0,
            f.format());
        byte[] same = source.clone();
        byte[] sameMask = mask.clone();
        byte[] inverse = new byte[source.length];
        byte[] inverseMask = new byte[mask.length];
        for (int i = 0; i < source.length; i++) {
          inverse[i] = (byte) ~source[i];
          inverseMask[i] = (byte) ~mask[i];
        }
        dg.getPixels(same, masked ? sameMask : null, f.offset(), f.scan(), X, Y, W, H,
            f.format());
        dg.getPixels(inverse, masked ? inverseMask : null, f.offset(), f.scan(), X, Y, W, H,
            f.format());
        Check.equal(source, same, name + " pixels");
        Check.equal(W * H * f.bits(), bitsAgreeing(same, inverse), name + " pixel bits written");
        if (masked) {
          Check.equal(mask, sameMask, name + " mask");
          Check.equal(W * H * f.bits(), bitsAgreeing(sameMask, inverseMask),
              name + " mask bits written");
        }
      }
    }
  }

  private static byte[] bytes(int... values) {
    byte[] b = new byte[values.length];
    for (int i = 0; i < values.length; i++) b[i] = (byte) values[i];
    return b;
  }

  /**
   * Exact colours of each format both ways: one pixel drawn becomes the ARGB
   * given (channels widened by repeating their bits), and the colour 0xFF5A96C3
   * read back becomes the value given (channels cut to their top bits, greys
   * from the luma, rounded).
   */
  public static void testFormatValues() {
    int[][] cases = {
      // format, value drawn, ARGB seen, value read from 0xFF5A96C3
      {DirectGraphics.TYPE_INT_888_RGB, 0x123456, 0xFF123456, 0x5A96C3},
      {DirectGraphics.TYPE_INT_8888_ARGB, 0xFF654321, 0xFF654321, 0xFF5A96C3},
      {DirectGraphics.TYPE_USHORT_4444_ARGB, 0xF1A3, 0xFF11AA33, 0xF59C},
      {DirectGraphics.TYPE_USHORT_444_RGB, 0x0ABC, 0xFFAABBCC, 0x059C},
      {DirectGraphics.TYPE_USHORT_555_RGB, 0x0421, 0xFF080808, 0x2E58},
      {DirectGraphics.TYPE_USHORT_555_RGB, 0x7BDE, 0xFFF7F7F7, 0x2E58},
      {DirectGraphics.TYPE_USHORT_1555_ARGB, 0x801F, 0xFF0000FF, 0xAE58},
      {DirectGraphics.TYPE_USHORT_565_RGB, 0xF800, 0xFFFF0000, 0x5CB8},
      {DirectGraphics.TYPE_USHORT_565_RGB, 0x0020, 0xFF000400, 0x5CB8},
      {DirectGraphics.TYPE_BYTE_1_GRAY, 0x80, 0xFF000000, 0x00},
      {DirectGraphics.TYPE_BYTE_1_GRAY, 0x00, 0xFFFFFFFF, 0x00},
      {DirectGraphics.TYPE_BYTE_2_GRAY, 0x40, 0xFF555555, 0x80},
      {DirectGraphics.TYPE_BYTE_4_GRAY, 0x30, 0xFF333333, 0x80},
      {DirectGraphics.TYPE_BYTE_8_GRAY, 0x80, 0xFF808080, 0x89},
      {DirectGraphics.TYPE_BYTE_332_RGB, 0xB6, 0xFFB6B6AA, 0x53},
    };
    for (int[] c : cases) {
      String name = "format " + c[0] + " value " + Integer.toHexString(c[1]);
      Image image = DirectUtils.createImage(2, 2, 0xFF5A96C3);
      DirectGraphics dg = on(image);
      if (c[0] == DirectGraphics.TYPE_INT_888_RGB || c[0] == DirectGraphics.TYPE_INT_8888_ARGB) {
        int[] read = new int[1];
        dg.getPixels(read, 0, 1, 0, 0, 1, 1, c[0]);
        dg.drawPixels(new int[] {c[1]}, false, 0, 1, 1, 1, 1, 1, 0, c[0]);
        Check.equal(c[3], read[0], name + " read");
      } else if (c[0] > 100 && c[0] != DirectGraphics.TYPE_BYTE_332_RGB) {
        short[] read = new short[1];
        dg.getPixels(read, 0, 1, 0, 0, 1, 1, c[0]);
        dg.drawPixels(new short[] {(short) c[1]}, false, 0, 1, 1, 1, 1, 1, 0, c[0]);
        Check.equal(c[3], read[0] & 0xFFFF, name + " read");
      } else {
        byte[] read = new byte[1];
        dg.getPixels(read, null, 0, 1, 0, 0, 1, 1, c[0]);
        dg.drawPixels(new byte[] {(byte) c[1]}, null, 0, 1, 1, 1, 1, 1, 0, c[0]);
        Check.equal(c[3], read[0] & 0xFF, name + " read");
      }
      Check.equal(c[2], image.pixelForTest(1, 1), name + " drawn");
    }
  }

  /** The 9 x 9 picture of the format documentation, packed both ways. */
  static final byte[] HORIZONTAL_9X9 = bytes(0xC1, 0xF0, 0xFC, 0x7F, 0x3D, 0xDE, 0x7F, 0x1F, 0x87,
      0xC1, 0x80);
  static final byte[] VERTICAL_9X9 = bytes(0xFF, 0xFF, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xFF, 0xFF,
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01);

  public static void testDocumentedOneBitPictures() {
    Image image = DirectUtils.createImage(9, 9, 0xFFFFFFFF);
    DirectGraphics dg = on(image);
    dg.drawPixels(HORIZONTAL_9X9, null, 0, 9, 0, 0, 9, 9, 0, DirectGraphics.TYPE_BYTE_1_GRAY);
    byte[] vertical = new byte[18];
    dg.getPixels(vertical, null, 0, 9, 0, 0, 9, 9, DirectGraphics.TYPE_BYTE_1_GRAY_VERTICAL);
    Check.equal(VERTICAL_9X9, vertical, "vertical packing");
    byte[] horizontal = new byte[11];
    horizontal[10] = 0x55;
    dg.getPixels(horizontal, null, 0, 9, 0, 0, 9, 9, DirectGraphics.TYPE_BYTE_1_GRAY);
    byte[] expected = HORIZONTAL_9X9.clone();
    expected[10] = (byte) 0xD5;  // only the first bit of the last byte belongs to the picture
    Check.equal(expected, horizontal, "horizontal packing keeps the unused bits");
    Check.equal(0xFF000000, image.pixelForTest(0, 0), "a set bit is black");
    Check.equal(0xFFFFFFFF, image.pixelForTest(2, 0), "a clear bit is white");
  }

  public static void testUnsupportedFormatsAndArgumentsAreRefused() {
    Image image = target(false);
    DirectGraphics dg = on(image);
    int[] ints = new int[100];
    short[] shorts = new short[100];
    byte[] bytes = new byte[100];
    Object[][] refused = {
      {"short format for int[]", (Check.Action) () -> dg.drawPixels(ints, false, 0, 4, 0, 0, 4, 4,
          0, DirectGraphics.TYPE_USHORT_565_RGB)},
      {"int format for short[]", (Check.Action) () -> dg.drawPixels(shorts, false, 0, 4, 0, 0, 4,
          4, 0, DirectGraphics.TYPE_INT_888_RGB)},
      {"short format for byte[]", (Check.Action) () -> dg.drawPixels(bytes, null, 0, 4, 0, 0, 4, 4,
          0, DirectGraphics.TYPE_USHORT_565_RGB)},
      {"unknown format", (Check.Action) () -> dg.getPixels(ints, 0, 4, 0, 0, 4, 4, 12345)},
      {"unknown manipulation", (Check.Action) () -> dg.drawPixels(ints, false, 0, 4, 0, 0, 4, 4,
          45, DirectGraphics.TYPE_INT_888_RGB)},
      {"negative width", (Check.Action) () -> dg.drawPixels(ints, false, 0, 4, 0, 0, -1, 4, 0,
          DirectGraphics.TYPE_INT_888_RGB)},
      {"negative x on read", (Check.Action) () -> dg.getPixels(ints, 0, 4, -1, 0, 4, 4,
          DirectGraphics.TYPE_INT_888_RGB)},
      {"drawImage manipulation", (Check.Action) () -> dg.drawImage(image, 0, 0, 0, 1)},
    };
    for (Object[] c : refused) {
      Check.throwsType(IllegalArgumentException.class, (Check.Action) c[1], (String) c[0]);
    }
    Check.throwsType(ArrayIndexOutOfBoundsException.class, () -> dg.drawPixels(ints, false, 90, 4,
        0, 0, 4, 4, 0, DirectGraphics.TYPE_INT_888_RGB), "area past the array");
    Check.throwsType(ArrayIndexOutOfBoundsException.class, () -> dg.getPixels(bytes, null, 790, 8,
        0, 0, 8, 2, DirectGraphics.TYPE_BYTE_1_GRAY), "bits past the array");
    Check.throwsType(NullPointerException.class, () -> dg.drawPixels((int[]) null, false, 0, 4, 0,
        0, 4, 4, 0, DirectGraphics.TYPE_INT_888_RGB), "null pixels");
  }

  /** MIDP cannot read the screen or images made elsewhere; reading them is refused. */
  public static void testReadingAnUnknownContextIsRefused() {
    Image plain = Image.createImage(4, 4);
    DirectGraphics dg = on(plain);
    Check.throwsType(IllegalArgumentException.class,
        () -> dg.getPixels(new int[16], 0, 4, 0, 0, 4, 4, DirectGraphics.TYPE_INT_888_RGB),
        "plain image");
  }

  /** Reading finds the image behind a translated context and leaves no probe behind. */
  public static void testReadingThroughATranslatedContext() {
    Image other = DirectUtils.createImage(6, 6, 0xFF00FF00);
    Image image = DirectUtils.createImage(6, 6, 0xFF102030);
    Graphics g = image.getGraphics();
    g.translate(2, 1);
    g.setColor(0xABCDEF);
    g.setClip(0, 0, 2, 2);
    DirectGraphics dg = DirectUtils.getDirectGraphics(g);
    int[] read = new int[1];
    dg.getPixels(read, 0, 1, 0, 0, 1, 1, DirectGraphics.TYPE_INT_888_RGB);
    Check.equal(0x102030, read[0], "pixel at the translated origin");
    Check.equal(0xFF102030, image.pixelForTest(0, 0), "origin restored");
    Check.equal(0xFF00FF00, other.pixelForTest(0, 0), "other image untouched");
    Check.equal(0xABCDEF, g.getColor(), "colour restored");
    Check.equal(2, g.getClipWidth(), "clip restored");
  }

  private static final int A = 0xFF110000;
  private static final int B = 0xFF220000;
  private static final int C = 0xFF330000;
  private static final int D = 0xFF440000;
  private static final int E = 0xFF550000;
  private static final int F = 0xFF660000;
  private static final int[] SOURCE = {A, B, C, D, E, F};  // 3 x 2

  private static int[] area(Image image, int x, int y, int w, int h) {
    int[] out = new int[w * h];
    image.getRGB(out, 0, w, x, y, w, h);
    return out;
  }

  /** Rotation is counter-clockwise and comes before the flips. */
  public static void testDrawPixelsManipulations() {
    Object[][] cases = {
      {"rotate 90", DirectGraphics.ROTATE_90, 2, 3, new int[] {C, F, B, E, A, D}},
      {"rotate 270", DirectGraphics.ROTATE_270, 2, 3, new int[] {D, A, E, B, F, C}},
      {"flip horizontal", DirectGraphics.FLIP_HORIZONTAL, 3, 2, new int[] {C, B, A, F, E, D}},
      {"flip vertical", DirectGraphics.FLIP_VERTICAL, 3, 2, new int[] {D, E, F, A, B, C}},
      {"rotate 90 then flip horizontal", DirectGraphics.ROTATE_90 | DirectGraphics.FLIP_HORIZONTAL,
          2, 3, new int[] {F, C, E, B, D, A}},
    };
    for (Object[] c : cases) {
      Image image = Image.createImage(6, 6);
      on(image).drawPixels(SOURCE, false, 0, 3, 1, 1, 3, 2, (Integer) c[1],
          DirectGraphics.TYPE_INT_8888_ARGB);
      Check.equal((int[]) c[4], area(image, 1, 1, (Integer) c[2], (Integer) c[3]),
          (String) c[0]);
    }
  }

  /** drawImage and drawPixels agree on all sixteen manipulations. */
  public static void testDrawImageMatchesDrawPixelsForEveryManipulation() {
    Image source = Image.createRGBImage(SOURCE, 3, 2, false);
    int[] rotations = {0, DirectGraphics.ROTATE_90, DirectGraphics.ROTATE_180,
        DirectGraphics.ROTATE_270};
    int[] flips = {0, DirectGraphics.FLIP_HORIZONTAL, DirectGraphics.FLIP_VERTICAL,
        DirectGraphics.FLIP_HORIZONTAL | DirectGraphics.FLIP_VERTICAL};
    for (int r : rotations) {
      for (int f : flips) {
        int m = r | f;
        Image viaImage = Image.createImage(6, 6);
        Image viaPixels = Image.createImage(6, 6);
        on(viaImage).drawImage(source, 1, 2, Graphics.TOP | Graphics.LEFT, m);
        on(viaPixels).drawPixels(SOURCE, false, 0, 3, 1, 2, 3, 2, m,
            DirectGraphics.TYPE_INT_8888_ARGB);
        Check.equal(viaPixels.pixelsForTest(), viaImage.pixelsForTest(), "manipulation " + m);
      }
    }
  }

  /** A transparent mutable image keeps its untouched pixels transparent when drawn. */
  public static void testTransparentMutableImage() {
    Image sprite = DirectUtils.createImage(4, 4, 0x00000000);
    Check.isTrue(sprite.isMutable(), "mutable");
    Graphics sg = sprite.getGraphics();
    sg.setColor(0xFF0000);
    sg.fillRect(1, 1, 2, 2);
    Image screen = Image.createImage(6, 6);
    Graphics g = screen.getGraphics();
    g.setColor(0x0000FF);
    g.fillRect(0, 0, 6, 6);
    DirectUtils.getDirectGraphics(g).drawImage(sprite, 1, 1, Graphics.TOP | Graphics.LEFT, 0);
    for (int y = 0; y < 6; y++) {
      for (int x = 0; x < 6; x++) {
        boolean red = x >= 2 && x <= 3 && y >= 2 && y <= 3;
        Check.equal(red ? 0xFFFF0000 : 0xFF0000FF, screen.pixelForTest(x, y),
            "pixel " + x + "," + y);
      }
    }
    int[] argb = new int[16];
    DirectUtils.getDirectGraphics(sg).getPixels(argb, 0, 4, 0, 0, 4, 4,
        DirectGraphics.TYPE_INT_8888_ARGB);
    Check.equal(0, argb[0], "untouched pixel reads transparent");
    Check.equal(0xFFFF0000, argb[5], "drawn pixel reads opaque");
  }

  /**
   * Without weak references the package holds the images it made, but only
   * the most recent ones: an image a game dropped is freed once newer images
   * took its place, and the recent ones keep their transparency.
   */
  public static void testImageTableIsBounded() {
    java.lang.ref.WeakReference<Image> first =
        new java.lang.ref.WeakReference<>(DirectUtils.createImage(64, 64, 0x00000000));
    Image latest = null;
    for (int i = 0; i < 40; i++) {
      latest = DirectUtils.createImage(4, 4, 0x00000000);
    }
    for (int i = 0; i < 20 && first.get() != null; i++) {
      System.gc();
    }
    Check.isTrue(first.get() == null, "a dropped image is freed after newer ones");
    Image screen = Image.createImage(4, 4);
    Graphics g = screen.getGraphics();
    g.setColor(0x0000FF);
    g.fillRect(0, 0, 4, 4);
    DirectUtils.getDirectGraphics(g).drawImage(latest, 0, 0, Graphics.TOP | Graphics.LEFT, 0);
    Check.equal(0xFF0000FF, screen.pixelForTest(2, 2), "the latest image stays transparent");
  }

  record Polygon(String name, int[] xs, int[] ys) {}

  static final Polygon[] POLYGONS = {
    new Polygon("triangle", new int[] {2, 20, 8}, new int[] {2, 5, 19}),
    new Polygon("concave", new int[] {2, 20, 11, 20, 2}, new int[] {2, 2, 10, 20, 20}),
    new Polygon("pentagram", new int[] {12, 19, 1, 23, 5}, new int[] {1, 22, 8, 8, 22}),
    new Polygon("rectangle", new int[] {3, 9, 9, 3}, new int[] {4, 4, 7, 7}),
    new Polygon("slopes of one", new int[] {0, 10, 20, 10}, new int[] {10, 0, 10, 20}),
  };

  private static boolean inside(int[] xs, int[] ys, int x, int y, int dx, int dy) {
    Path2D.Double path = new Path2D.Double(Path2D.WIND_EVEN_ODD);
    path.moveTo(xs[0] + dx, ys[0] + dy);
    for (int i = 1; i < xs.length; i++) path.lineTo(xs[i] + dx, ys[i] + dy);
    path.closePath();
    return path.contains(x + 0.5, y + 0.5);
  }

  /** Even-odd fill of the pixels whose centres are inside, through offsets and translation. */
  public static void testFillPolygonCoversThePixelsInside() {
    for (Polygon p : POLYGONS) {
      for (int shift = 0; shift < 2; shift++) {
        Image image = Image.createImage(28, 28);
        Graphics g = image.getGraphics();
        g.translate(shift * 3, shift * 2);
        g.setColor(0x123456);
        int[] xs = new int[p.xs().length + 2];
        int[] ys = new int[p.ys().length + 1];
        System.arraycopy(p.xs(), 0, xs, 2, p.xs().length);
        System.arraycopy(p.ys(), 0, ys, 1, p.ys().length);
        DirectGraphics dg = DirectUtils.getDirectGraphics(g);
        dg.fillPolygon(xs, 2, ys, 1, p.xs().length, 0xFF0000FF);
        Check.equal(0x123456, g.getColor(), p.name() + " current colour kept");
        for (int y = 0; y < 28; y++) {
          for (int x = 0; x < 28; x++) {
            boolean in = inside(p.xs(), p.ys(), x, y, shift * 3, shift * 2);
            Check.equal(in ? 0xFF0000FF : 0xFFFFFFFF, image.pixelForTest(x, y),
                p.name() + " shift " + shift + " pixel " + x + "," + y);
          }
        }
      }
    }
  }

  public static void testFillTriangleAndClip() {
    Image image = Image.createImage(24, 24);
    Graphics g = image.getGraphics();
    g.setClip(0, 0, 12, 24);
    DirectUtils.getDirectGraphics(g).fillTriangle(2, 2, 20, 5, 8, 19, 0xFF00FF00);
    for (int y = 0; y < 24; y++) {
      for (int x = 0; x < 24; x++) {
        boolean in = x < 12 && inside(new int[] {2, 20, 8}, new int[] {2, 5, 19}, x, y, 0, 0);
        Check.equal(in ? 0xFF00FF00 : 0xFFFFFFFF, image.pixelForTest(x, y),
            "pixel " + x + "," + y);
      }
    }
  }

  public static void testOutlinesAndTransparentColours() {
    Image image = Image.createImage(24, 24);
    DirectGraphics dg = on(image);
    dg.drawTriangle(1, 1, 20, 1, 1, 20, 0xFF000000);
    int[][] onOutline = {{1, 1}, {20, 1}, {1, 20}, {10, 1}, {1, 10}};
    for (int[] p : onOutline) {
      Check.equal(0xFF000000, image.pixelForTest(p[0], p[1]), "outline " + p[0] + "," + p[1]);
    }
    Check.equal(0xFFFFFFFF, image.pixelForTest(5, 5), "inside stays empty");
    dg.drawPolygon(new int[] {3, 10, 10}, 0, new int[] {15, 15, 22}, 0, 3, 0xFF0000FF);
    Check.equal(0xFF0000FF, image.pixelForTest(10, 18), "polygon side");
    Check.equal(0xFF0000FF, image.pixelForTest(6, 18), "closing side");
    int[] before = image.pixelsForTest();
    dg.fillPolygon(new int[] {0, 23, 23, 0}, 0, new int[] {0, 0, 23, 23}, 0, 4, 0x00FF0000);
    dg.fillTriangle(0, 0, 23, 0, 0, 23, 0x00FF0000);
    dg.drawTriangle(0, 0, 23, 0, 0, 23, 0x00FF0000);
    Check.equal(before, image.pixelsForTest(), "alpha 0 draws nothing");
  }

  public static void testArgbColourAndAlpha() {
    Image image = Image.createImage(4, 4);
    Graphics g = image.getGraphics();
    DirectGraphics dg = DirectUtils.getDirectGraphics(g);
    Check.isTrue(dg == DirectUtils.getDirectGraphics(g), "same object for the same context");
    dg.setARGBColor(0x80123456);
    Check.equal(0x123456, g.getColor(), "graphics colour");
    Check.equal(0x80, dg.getAlphaComponent(), "alpha");
    g.setColor(0x654321);
    Check.equal(0xFF, dg.getAlphaComponent(), "a colour set on Graphics is opaque");
    Check.equal(DirectGraphics.TYPE_USHORT_4444_ARGB, dg.getNativePixelFormat(), "native format");
  }

  public static void testCreateImageFromPngIsMutableAndKeepsTransparency() throws Exception {
    java.awt.image.BufferedImage png =
        new java.awt.image.BufferedImage(3, 1, java.awt.image.BufferedImage.TYPE_INT_ARGB);
    png.setRGB(0, 0, 0xFFFF00FF);  // the usual key colour, opaque: must stay visible
    png.setRGB(1, 0, 0x00000000);
    png.setRGB(2, 0, 0xFF00FF00);
    java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
    javax.imageio.ImageIO.write(png, "png", out);
    byte[] data = out.toByteArray();
    byte[] padded = new byte[data.length + 3];
    System.arraycopy(data, 0, padded, 3, data.length);
    Image image = DirectUtils.createImage(padded, 3, data.length);
    Check.isTrue(image.isMutable(), "mutable");
    int[] argb = new int[3];
    on(image).getPixels(argb, 0, 3, 0, 0, 3, 1, DirectGraphics.TYPE_INT_8888_ARGB);
    Check.equal(new int[] {0xFFFF00FF, 0, 0xFF00FF00}, argb, "pixels");
    Check.throwsType(IllegalArgumentException.class, () -> DirectUtils.createImage(0, 5, 0),
        "empty image");
  }
}

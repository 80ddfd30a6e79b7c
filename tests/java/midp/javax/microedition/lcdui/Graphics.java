package javax.microedition.lcdui;

import java.awt.geom.Path2D;

/** Stand-in graphics context drawing into an image's ARGB buffer. */
public class Graphics {
  public static final int HCENTER = 1;
  public static final int VCENTER = 2;
  public static final int LEFT = 4;
  public static final int RIGHT = 8;
  public static final int TOP = 16;
  public static final int BOTTOM = 32;
  public static final int BASELINE = 64;
  public static final int SOLID = 0;
  public static final int DOTTED = 1;

  private final Image target;
  private int translateX;
  private int translateY;
  // Clip in image coordinates.
  private int clipX;
  private int clipY;
  private int clipW;
  private int clipH;
  private int color;
  private int stroke = SOLID;
  private Font font = Font.getDefaultFont();

  Graphics(Image target) {
    this.target = target;
    clipW = target.width;
    clipH = target.height;
  }

  public void translate(int x, int y) { translateX += x; translateY += y; }
  public int getTranslateX() { return translateX; }
  public int getTranslateY() { return translateY; }
  public int getColor() { return color; }
  public int getRedComponent() { return (color >> 16) & 0xFF; }
  public int getGreenComponent() { return (color >> 8) & 0xFF; }
  public int getBlueComponent() { return color & 0xFF; }
  public int getGrayScale() {
    return (getRedComponent() + getGreenComponent() + getBlueComponent()) / 3;
  }

  public void setColor(int red, int green, int blue) {
    if ((red | green | blue) < 0 || red > 255 || green > 255 || blue > 255) {
      throw new IllegalArgumentException();
    }
    color = red << 16 | green << 8 | blue;
  }

  public void setColor(int RGB) { color = RGB & 0xFFFFFF; }

  public void setGrayScale(int value) {
    if (value < 0 || value > 255) throw new IllegalArgumentException();
    color = value << 16 | value << 8 | value;
  }

  public Font getFont() { return font; }
  public void setStrokeStyle(int style) {
    if (style != SOLID && style != DOTTED) throw new IllegalArgumentException();
    stroke = style;
  }
  public int getStrokeStyle() { return stroke; }
  public void setFont(Font font) { this.font = font == null ? Font.getDefaultFont() : font; }
  public int getClipX() { return clipX - translateX; }
  public int getClipY() { return clipY - translateY; }
  public int getClipWidth() { return clipW; }
  public int getClipHeight() { return clipH; }

  public void clipRect(int x, int y, int width, int height) {
    int x0 = Math.max(clipX, x + translateX);
    int y0 = Math.max(clipY, y + translateY);
    int x1 = Math.min(clipX + clipW, x + translateX + Math.max(width, 0));
    int y1 = Math.min(clipY + clipH, y + translateY + Math.max(height, 0));
    clipX = x0;
    clipY = y0;
    clipW = Math.max(0, x1 - x0);
    clipH = Math.max(0, y1 - y0);
  }

  public void setClip(int x, int y, int width, int height) {
    clipX = 0;
    clipY = 0;
    clipW = target.width;
    clipH = target.height;
    clipRect(x, y, width, height);
  }

  /** Puts one pixel (translated coordinates), source-over, inside the clip. */
  private void put(int x, int y, int argb) {
    int ax = x + translateX;
    int ay = y + translateY;
    if (ax < clipX || ay < clipY || ax >= clipX + clipW || ay >= clipY + clipH) return;
    int a = argb >>> 24;
    if (a == 0) return;
    int i = ay * target.width + ax;
    if (a == 0xFF) {
      target.pixels[i] = argb;
      return;
    }
    int d = target.pixels[i];
    int da = d >>> 24;
    int outA = a + da * (255 - a) / 255;
    int r = blend(argb >> 16, a, d >> 16, da, outA);
    int g = blend(argb >> 8, a, d >> 8, da, outA);
    int b = blend(argb, a, d, da, outA);
    target.pixels[i] = (target.mutable ? 0xFF : outA) << 24 | r << 16 | g << 8 | b;
  }

  private static int blend(int s, int sa, int d, int da, int outA) {
    if (outA == 0) return 0;
    return ((s & 0xFF) * sa + (d & 0xFF) * da * (255 - sa) / 255) / outA;
  }

  public void drawLine(int x1, int y1, int x2, int y2) {
    int dx = Math.abs(x2 - x1);
    int dy = -Math.abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1;
    int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1;
    int y = y1;
    int argb = 0xFF000000 | color;
    while (true) {
      put(x, y, argb);
      if (x == x2 && y == y2) break;
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

  public void fillRect(int x, int y, int width, int height) {
    int argb = 0xFF000000 | color;
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        put(x + col, y + row, argb);
      }
    }
  }

  public void drawRect(int x, int y, int width, int height) {
    if (width < 0 || height < 0) return;
    drawLine(x, y, x + width, y);
    drawLine(x + width, y, x + width, y + height);
    drawLine(x + width, y + height, x, y + height);
    drawLine(x, y + height, x, y);
  }

  public void drawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
    drawRect(x, y, width, height);
  }

  public void fillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
    fillRect(x, y, width, height);
  }

  public void fillArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
    fillShape(new java.awt.geom.Arc2D.Double(x, y, width, height, startAngle, arcAngle,
        java.awt.geom.Arc2D.PIE));
  }

  public void drawArc(int x, int y, int width, int height, int startAngle, int arcAngle) {}

  public void drawString(String str, int x, int y, int anchor) {
    if (str == null) throw new NullPointerException();
  }

  public void drawSubstring(String str, int offset, int len, int x, int y, int anchor) {
    drawString(str.substring(offset, offset + len), x, y, anchor);
  }

  public void drawChar(char character, int x, int y, int anchor) {}

  public void drawChars(char[] data, int offset, int length, int x, int y, int anchor) {
    drawString(new String(data, offset, length), x, y, anchor);
  }

  public void drawImage(Image img, int x, int y, int anchor) {
    if (img == null) throw new NullPointerException();
    drawRegion(img, 0, 0, img.width, img.height, 0, x, y, anchor);
  }

  public void drawRegion(Image src, int x_src, int y_src, int width, int height, int transform,
      int x_dest, int y_dest, int anchor) {
    if (src == target) throw new IllegalArgumentException("Source is the destination");
    Image.Region r = new Image.Region(src, x_src, y_src, width, height, transform);
    int[] at = anchorImage(x_dest, y_dest, r.outWidth, r.outHeight, anchor);
    for (int sy = 0; sy < height; sy++) {
      for (int sx = 0; sx < width; sx++) {
        int[] d = r.map(sx, sy);
        put(at[0] + d[0], at[1] + d[1], src.pixels[(y_src + sy) * src.width + x_src + sx]);
      }
    }
  }

  private static int[] anchorImage(int x, int y, int w, int h, int anchor) {
    if (anchor == 0) anchor = TOP | LEFT;
    int horizontal = anchor & (LEFT | HCENTER | RIGHT);
    int vertical = anchor & (TOP | VCENTER | BOTTOM | BASELINE);
    if ((anchor & ~(LEFT | HCENTER | RIGHT | TOP | VCENTER | BOTTOM | BASELINE)) != 0
        || Integer.bitCount(horizontal) != 1 || Integer.bitCount(vertical) != 1
        || vertical == BASELINE) {
      throw new IllegalArgumentException("Bad anchor " + anchor);
    }
    if (horizontal == HCENTER) x -= w / 2;
    if (horizontal == RIGHT) x -= w;
    if (vertical == VCENTER) y -= h / 2;
    if (vertical == BOTTOM) y -= h;
    return new int[] {x, y};
  }

  public void copyArea(int x_src, int y_src, int width, int height, int x_dest, int y_dest,
      int anchor) {
    Image copy = Image.createImage(target);
    drawRegion(copy, x_src + translateX, y_src + translateY, width, height, 0, x_dest, y_dest,
        anchor);
  }

  /** Fills the pixels whose centres lie inside, even-odd. */
  public void fillTriangle(int x1, int y1, int x2, int y2, int x3, int y3) {
    Path2D.Double path = new Path2D.Double(Path2D.WIND_EVEN_ODD);
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    path.lineTo(x3, y3);
    path.closePath();
    fillShape(path);
  }

  private void fillShape(java.awt.Shape shape) {
    java.awt.Rectangle box = shape.getBounds();
    int argb = 0xFF000000 | color;
    for (int y = box.y; y <= box.y + box.height; y++) {
      for (int x = box.x; x <= box.x + box.width; x++) {
        if (shape.contains(x + 0.5, y + 0.5)) put(x, y, argb);
      }
    }
  }

  public void drawRGB(int[] rgbData, int offset, int scanlength, int x, int y, int width,
      int height, boolean processAlpha) {
    if (rgbData == null) throw new NullPointerException();
    if (width <= 0 || height <= 0) return;
    for (int row = 0; row < height; row++) {
      for (int col = 0; col < width; col++) {
        int p = rgbData[offset + row * scanlength + col];
        put(x + col, y + row, processAlpha ? p : p | 0xFF000000);
      }
    }
  }

  public int getDisplayColor(int color) { return color & 0xFFFFFF; }
}

package javax.microedition.lcdui;

/** Stand-in font with fixed metrics: 6 pixels a character, 12 a line. */
public final class Font {
  public static final int STYLE_PLAIN = 0;
  public static final int STYLE_BOLD = 1;
  public static final int STYLE_ITALIC = 2;
  public static final int STYLE_UNDERLINED = 4;
  public static final int SIZE_SMALL = 8;
  public static final int SIZE_MEDIUM = 0;
  public static final int SIZE_LARGE = 16;
  public static final int FACE_SYSTEM = 0;
  public static final int FACE_MONOSPACE = 32;
  public static final int FACE_PROPORTIONAL = 64;
  public static final int FONT_STATIC_TEXT = 0;
  public static final int FONT_INPUT_TEXT = 1;

  private static final Font DEFAULT = new Font(FACE_SYSTEM, STYLE_PLAIN, SIZE_MEDIUM);
  private final int face;
  private final int style;
  private final int size;

  private Font(int face, int style, int size) {
    this.face = face;
    this.style = style;
    this.size = size;
  }

  public static Font getFont(int fontSpecifier) { return DEFAULT; }
  public static Font getDefaultFont() { return DEFAULT; }
  public static Font getFont(int face, int style, int size) { return new Font(face, style, size); }
  public int getStyle() { return style; }
  public int getSize() { return size; }
  public int getFace() { return face; }
  public boolean isPlain() { return style == STYLE_PLAIN; }
  public boolean isBold() { return (style & STYLE_BOLD) != 0; }
  public boolean isItalic() { return (style & STYLE_ITALIC) != 0; }
  public boolean isUnderlined() { return (style & STYLE_UNDERLINED) != 0; }
  public int getHeight() { return 12; }
  public int getBaselinePosition() { return 10; }
  public int charWidth(char ch) { return 6; }
  public int charsWidth(char[] ch, int offset, int length) { return 6 * length; }
  public int stringWidth(String str) { return 6 * str.length(); }
  public int substringWidth(String str, int offset, int len) { return 6 * len; }
}

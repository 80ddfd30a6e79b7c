package javax.microedition.lcdui;

/** Stand-in text field that keeps its text. */
public class TextField extends Item {
  public static final int ANY = 0;
  public static final int NUMERIC = 2;

  private String text;

  public TextField(String label, String text, int maxSize, int constraints) {
    this.text = text == null ? "" : text;
  }

  public String getString() { return text; }
  public void setString(String text) { this.text = text == null ? "" : text; }
}

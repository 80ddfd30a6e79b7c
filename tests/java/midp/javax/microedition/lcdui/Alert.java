package javax.microedition.lcdui;

public class Alert extends Screen {
  public static final int FOREVER = -2;
  public Alert(String title) { setTitle(title); }
}

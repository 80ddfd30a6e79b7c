package javax.microedition.lcdui;

import java.util.ArrayList;

/** Stand-in list screen that keeps its entries. */
public class List extends Screen {
  public static final int IMPLICIT = 3;
  public static final int EXCLUSIVE = 1;
  public static final int MULTIPLE = 2;

  private final ArrayList<String> entries = new ArrayList<>();

  public List(String title, int listType) {}

  public int append(String stringPart, Image imagePart) {
    entries.add(stringPart);
    return entries.size() - 1;
  }

  public String getString(int elementNum) { return entries.get(elementNum); }
  public int size() { return entries.size(); }
}

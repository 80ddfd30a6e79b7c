package javax.microedition.lcdui;

// Stand-in for the MIDP type, only as much as the tests' classes use.
public abstract class Displayable {
  Displayable() {}

  public void addCommand(Command command) {}

  public void setCommandListener(CommandListener listener) {}
}

package javax.microedition.lcdui;

public class Command {
  public Command(String label, int type, int priority) {}
}

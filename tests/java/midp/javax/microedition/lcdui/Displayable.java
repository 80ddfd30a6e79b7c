package javax.microedition.lcdui;

import java.util.ArrayList;
import java.util.List;

/** Stand-in: a displayable on a screen whose size tests may set. */
public abstract class Displayable {
  /** Size of the simulated screen. */
  public static int screenWidth = 176;
  public static int screenHeight = 208;

  private String title;
  private Ticker ticker;
  final List<Command> commands = new ArrayList<>();
  private CommandListener listener;

  Displayable() {}

  public String getTitle() { return title; }
  public void setTitle(String s) { title = s; }
  public Ticker getTicker() { return ticker; }
  public void setTicker(Ticker ticker) { this.ticker = ticker; }
  public boolean isShown() { return false; }

  public void addCommand(Command cmd) {
    if (cmd == null) throw new NullPointerException();
    if (!commands.contains(cmd)) commands.add(cmd);
  }

  public void removeCommand(Command cmd) { commands.remove(cmd); }
  public void setCommandListener(CommandListener l) { listener = l; }
  public int getWidth() { return screenWidth; }
  public int getHeight() { return screenHeight; }
  protected void sizeChanged(int w, int h) {}

  /** Test hook: the commands added so far. */
  public List<Command> commandsForTest() { return commands; }

  /** Test hook: the command listener set so far. */
  public CommandListener commandListenerForTest() { return listener; }
}

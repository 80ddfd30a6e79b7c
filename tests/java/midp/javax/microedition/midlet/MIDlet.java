package javax.microedition.midlet;

import java.util.HashMap;
import java.util.Map;

/** Stand-in MIDlet with hooks to drive its life cycle. */
public abstract class MIDlet {
  /** Test hook: the suite's attributes returned by getAppProperty. */
  public static final Map<String, String> properties = new HashMap<>();
  private boolean destroyed;

  protected MIDlet() {}
  protected abstract void startApp() throws MIDletStateChangeException;
  protected abstract void pauseApp();
  protected abstract void destroyApp(boolean unconditional) throws MIDletStateChangeException;
  public final void notifyDestroyed() { destroyed = true; }
  public final void notifyPaused() {}
  public final String getAppProperty(String key) { return properties.get(key); }
  public final void resumeRequest() {}
  public final boolean platformRequest(String URL) { return false; }
  public final int checkPermission(String permission) { return 1; }

  /** Test hook: starts the MIDlet. */
  public final void startForTest() throws MIDletStateChangeException { startApp(); }

  /** Test hook: whether the MIDlet asked to be destroyed. */
  public final boolean destroyedForTest() { return destroyed; }
}

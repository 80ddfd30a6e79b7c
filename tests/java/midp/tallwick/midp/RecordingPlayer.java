package tallwick.midp;

import java.util.ArrayList;
import java.util.List;
import javax.microedition.media.Control;
import javax.microedition.media.MediaException;
import javax.microedition.media.Player;
import javax.microedition.media.PlayerListener;
import javax.microedition.media.control.ToneControl;
import javax.microedition.media.control.VolumeControl;

/**
 * A player that follows the MMAPI state rules, delivers its events at once
 * and records what was asked of it.
 */
public class RecordingPlayer implements Player {
  public final String contentType;
  public final byte[] data;
  /** Calls in order, e.g. "realize", "setLoopCount -1", "start", "setMediaTime 0". */
  public final List<String> calls = new ArrayList<>();
  public final List<PlayerListener> listeners = new ArrayList<>();
  /** When set, start() fails with a MediaException. */
  public boolean failStart;
  public byte[] sequence;
  public int level = 100;
  public boolean muted;
  private int state = UNREALIZED;
  private int loopCount = 1;

  public RecordingPlayer(String contentType, byte[] data) {
    this.contentType = contentType;
    this.data = data;
  }

  private void open() {
    if (state == CLOSED) throw new IllegalStateException("Closed");
  }

  public void realize() throws MediaException {
    open();
    calls.add("realize");
    if (state == UNREALIZED) state = REALIZED;
  }

  public void prefetch() throws MediaException {
    realize();
    calls.add("prefetch");
    if (state == REALIZED) state = PREFETCHED;
  }

  public void start() throws MediaException {
    open();
    if (failStart) throw new MediaException("start refused");
    if (state == STARTED) return;
    prefetch();
    calls.add("start");
    state = STARTED;
    post(PlayerListener.STARTED, null);
  }

  public void stop() throws MediaException {
    open();
    if (state != STARTED) return;
    calls.add("stop");
    state = PREFETCHED;
    post(PlayerListener.STOPPED, null);
  }

  public void deallocate() {
    open();
    calls.add("deallocate");
    if (state == PREFETCHED) state = REALIZED;
  }

  public void close() {
    if (state == CLOSED) return;
    calls.add("close");
    state = CLOSED;
    post(PlayerListener.CLOSED, null);
  }

  public long setMediaTime(long now) throws MediaException {
    if (state == UNREALIZED || state == CLOSED) throw new IllegalStateException();
    calls.add("setMediaTime " + now);
    return now;
  }

  public long getMediaTime() { return 0; }
  public int getState() { return state; }
  public long getDuration() { return TIME_UNKNOWN; }

  public String getContentType() {
    if (state == UNREALIZED || state == CLOSED) throw new IllegalStateException();
    return contentType;
  }

  public void setLoopCount(int count) {
    if (count == 0) throw new IllegalArgumentException("Loop count 0");
    if (state == STARTED || state == CLOSED) throw new IllegalStateException();
    calls.add("setLoopCount " + count);
    loopCount = count;
  }

  public int loopCountForTest() { return loopCount; }

  public void addPlayerListener(PlayerListener l) {
    open();
    if (l != null && !listeners.contains(l)) listeners.add(l);
  }

  public void removePlayerListener(PlayerListener l) {
    open();
    listeners.remove(l);
  }

  public Control[] getControls() {
    if (state == UNREALIZED || state == CLOSED) throw new IllegalStateException();
    return new Control[] {volume, tone};
  }

  public Control getControl(String controlType) {
    if (state == UNREALIZED || state == CLOSED) throw new IllegalStateException();
    String name = controlType.indexOf('.') < 0
        ? "javax.microedition.media.control." + controlType : controlType;
    if (name.equals(VolumeControl.class.getName())) return volume;
    if (name.equals(ToneControl.class.getName()) && contentType.equals("audio/x-tone-seq")) {
      return tone;
    }
    return null;
  }

  /** Test hook: the clip reached its end after the last loop. */
  public void endOfMediaForTest() {
    state = PREFETCHED;
    post(PlayerListener.END_OF_MEDIA, Long.valueOf(0));
  }

  private void post(String event, Object data) {
    for (PlayerListener l : new ArrayList<>(listeners)) {
      l.playerUpdate(this, event, data);
    }
  }

  private final VolumeControl volume = new VolumeControl() {
    public void setMute(boolean mute) { muted = mute; }
    public boolean isMuted() { return muted; }
    public int setLevel(int newLevel) {
      level = Math.max(0, Math.min(100, newLevel));
      calls.add("setLevel " + level);
      return level;
    }
    public int getLevel() { return level; }
  };

  private final ToneControl tone = new ToneControl() {
    public void setSequence(byte[] s) {
      if (state == PREFETCHED || state == STARTED) throw new IllegalStateException();
      ToneSequences.check(s);
      sequence = s.clone();
    }
  };
}

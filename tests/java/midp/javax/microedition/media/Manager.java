package javax.microedition.media;

import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import tallwick.midp.RecordingPlayer;

/** Stand-in manager: creates recording players; tests can make it refuse. */
public final class Manager {
  public static final String TONE_DEVICE_LOCATOR = "device://tone";

  /** Test hooks: supported content types, refusal, and what was created or played. */
  public static final List<String> contentTypes =
      new ArrayList<>(Arrays.asList("audio/x-tone-seq", "audio/x-wav", "audio/midi"));
  public static boolean refuse;
  public static final List<RecordingPlayer> players = new ArrayList<>();
  public static final List<int[]> tones = new ArrayList<>();

  private Manager() {}

  /** Test hook: forgets players and tones and accepts everything again. */
  public static void resetForTest() {
    players.clear();
    tones.clear();
    refuse = false;
    contentTypes.clear();
    contentTypes.addAll(Arrays.asList("audio/x-tone-seq", "audio/x-wav", "audio/midi"));
  }

  public static String[] getSupportedContentTypes(String protocol) {
    return contentTypes.toArray(new String[0]);
  }

  public static String[] getSupportedProtocols(String content_type) {
    return new String[] {"device"};
  }

  public static Player createPlayer(String locator) throws IOException, MediaException {
    if (locator == null) throw new IllegalArgumentException();
    if (refuse || !locator.equals(TONE_DEVICE_LOCATOR)) throw new MediaException(locator);
    return record(new RecordingPlayer("audio/x-tone-seq", null));
  }

  public static Player createPlayer(InputStream stream, String type)
      throws IOException, MediaException {
    if (stream == null) throw new IllegalArgumentException();
    if (refuse || !contentTypes.contains(type)) throw new MediaException(type);
    return record(new RecordingPlayer(type, stream.readAllBytes()));
  }

  private static Player record(RecordingPlayer p) {
    players.add(p);
    return p;
  }

  public static void playTone(int note, int duration, int volume) throws MediaException {
    if (note < 0 || note > 127 || duration <= 0) throw new IllegalArgumentException();
    tones.add(new int[] {note, duration, volume});
  }
}

package tallwick.jvmtest;

import com.nokia.mid.sound.Sound;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import tallwick.midp.RecordingPlayer;

/** Sound on the recording MMAPI stand-in. */
public final class SoundTest {
  private SoundTest() {}

  private static final byte[] WAV = "RIFF\0\0\0\0WAVEfmt ".getBytes();
  private static final byte[] MIDI = "MThd\0\0\0\6".getBytes();

  private static RecordingPlayer lastPlayer() {
    Check.isTrue(!Manager.players.isEmpty(), "a player was created");
    return Manager.players.get(Manager.players.size() - 1);
  }

  private static List<Integer> listen(Sound sound) {
    List<Integer> events = new ArrayList<>();
    sound.setSoundListener((s, event) -> {
      Check.isTrue(s == sound, "event names its sound");
      events.add(event);
    });
    return events;
  }

  /** Notes and lengths of a tone sequence after its header, volume changes left out. */
  private static List<Integer> events(byte[] sequence) {
    List<Integer> out = new ArrayList<>();
    for (int i = 6; i + 1 < sequence.length; i += 2) {
      if (sequence[i] != -8) {
        out.add((int) sequence[i]);
        out.add((int) sequence[i + 1]);
      }
    }
    return out;
  }

  public static void testBeepBecomesAToneSequence() {
    Manager.resetForTest();
    Sound sound = new Sound(440, 100);
    Check.equal(Sound.SOUND_STOPPED, sound.getState(), "state after construction");
    byte[] seq = lastPlayer().sequence;
    Check.equal(new byte[] {-2, 1, -3, 127, -4, 127, 69, 27}, seq, "440 Hz for 100 ms");
    sound.init(0, 1000);
    Check.equal(List.of(-1, 127, -1, 127, -1, 15), events(lastPlayer().sequence),
        "a second of silence in parts of at most 127 units");
    sound.init(440, Long.MAX_VALUE);
    Check.equal(6 + 2 * 22, lastPlayer().sequence.length, "cut to 10 s: 2688 units in 22 notes");
    Check.throwsType(IllegalArgumentException.class, () -> sound.init(-1, 10), "negative freq");
    Check.equal(Sound.SOUND_UNINITIALIZED, sound.getState(), "failed init leaves it released");
  }

  public static void testPlayStopResumeAndEvents() {
    Manager.resetForTest();
    Sound sound = new Sound(880, 50);
    List<Integer> events = listen(sound);
    RecordingPlayer player = lastPlayer();
    sound.play(0);
    Check.equal(Sound.SOUND_PLAYING, sound.getState(), "playing");
    Check.equal(-1, player.loopCountForTest(), "loop 0 plays until stopped");
    sound.play(3);
    Check.equal(3, player.loopCountForTest(), "loop 3");
    Check.equal(List.of(Sound.SOUND_PLAYING, Sound.SOUND_STOPPED, Sound.SOUND_PLAYING), events,
        "playing again stops and starts");
    sound.stop();
    sound.resume();
    Check.equal(Player.STARTED, player.getState(), "resumed");
    Check.isTrue(player.calls.lastIndexOf("setMediaTime 0") > player.calls.lastIndexOf("stop"),
        "a tone resumes from the start: " + player.calls);
    player.endOfMediaForTest();
    Check.equal(Sound.SOUND_STOPPED, sound.getState(), "stopped at the end");
    sound.release();
    Check.equal(Player.CLOSED, player.getState(), "player closed");
    Check.equal(List.of(Sound.SOUND_PLAYING, Sound.SOUND_STOPPED, Sound.SOUND_PLAYING,
        Sound.SOUND_STOPPED, Sound.SOUND_PLAYING, Sound.SOUND_STOPPED,
        Sound.SOUND_UNINITIALIZED), events, "all events");
    sound.play(1);
    sound.stop();
    sound.resume();
    Check.equal(Sound.SOUND_UNINITIALIZED, sound.getState(), "released sound stays silent");
    Check.throwsType(IllegalArgumentException.class, () -> sound.play(-1), "negative loop");
  }

  public static void testGainMapsToVolume() {
    Manager.resetForTest();
    Sound sound = new Sound(WAV, Sound.FORMAT_WAV);
    RecordingPlayer player = lastPlayer();
    Check.equal(255, sound.getGain(), "device default volume 100 reads as 255");
    int[][] cases = {{255, 255, 100}, {128, 128, 50}, {0, 0, 0}, {300, 255, 100}, {-5, 0, 0},
        {1, 1, 0}, {3, 3, 1}};
    for (int[] c : cases) {
      sound.setGain(c[0]);
      Check.equal(c[1], sound.getGain(), "gain " + c[0]);
      Check.equal(c[2], player.level, "volume for gain " + c[0]);
    }
  }

  public static void testDataIsRecognisedByItsHeader() {
    Manager.resetForTest();
    new Sound(WAV, Sound.FORMAT_WAV);
    Check.equal("audio/x-wav", lastPlayer().contentType, "WAV");
    Check.equal(Arrays.toString(WAV), Arrays.toString(lastPlayer().data), "WAV bytes");
    new Sound(MIDI, 42);
    Check.equal("audio/midi", lastPlayer().contentType, "MIDI under an undocumented type");
    Check.throwsType(IllegalArgumentException.class, () -> new Sound(new byte[8], Sound.FORMAT_WAV),
        "WAV type without a WAV header");
    Check.throwsType(IllegalArgumentException.class, () -> new Sound(new byte[8], 7),
        "unknown type");
    Check.throwsType(NullPointerException.class, () -> new Sound(null, Sound.FORMAT_TONE),
        "null data");
  }

  /** A device that refuses the clip or playback leaves the sound stopped, without throwing. */
  public static void testRefusalsNeverThrow() {
    Manager.resetForTest();
    Manager.refuse = true;
    Sound refused = new Sound(WAV, Sound.FORMAT_WAV);
    refused.setGain(100);
    refused.play(1);
    refused.resume();
    Check.equal(Sound.SOUND_STOPPED, refused.getState(), "refused clip stays stopped");
    Check.equal(100, refused.getGain(), "gain remembered");
    Manager.refuse = false;
    refused.play(1);
    Check.equal(Sound.SOUND_PLAYING, refused.getState(), "plays once the device accepts");
    Sound failing = new Sound(WAV, Sound.FORMAT_WAV);
    lastPlayer().failStart = true;
    failing.play(1);
    Check.equal(Sound.SOUND_STOPPED, failing.getState(), "failed start stays stopped");
  }

  public static void testOneSoundPlaysAtATime() {
    Manager.resetForTest();
    Sound first = new Sound(440, 100);
    Sound second = new Sound(WAV, Sound.FORMAT_WAV);
    first.play(1);
    second.play(1);
    Check.equal(Sound.SOUND_STOPPED, first.getState(), "earlier sound stopped");
    Check.equal(Sound.SOUND_PLAYING, second.getState(), "latest sound plays");
    Check.equal(1, Sound.getConcurrentSoundCount(Sound.FORMAT_WAV), "concurrent sounds");
    Check.throwsType(IllegalArgumentException.class, () -> Sound.getConcurrentSoundCount(2),
        "unknown type");
  }

  public static void testSupportedFormatsFollowTheDevice() {
    Manager.resetForTest();
    Check.equal("[1, 5]", Arrays.toString(Sound.getSupportedFormats()), "with WAV");
    Manager.contentTypes.remove("audio/x-wav");
    Check.equal("[1]", Arrays.toString(Sound.getSupportedFormats()), "without WAV");
    Manager.resetForTest();
  }

  private static byte[] hex(String s) {
    byte[] b = new byte[s.length() / 2];
    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(s.substring(2 * i, 2 * i + 2), 16);
    return b;
  }

  /** A published basic song: title "TEST", 160 bpm, beginning E F G. */
  public static void testRingingToneBecomesAToneSequence() {
    Manager.resetForTest();
    byte[] ota = hex("024A3A51D195CDD004001B20550590610560558550548540820849900000");
    Sound sound = new Sound(ota, Sound.FORMAT_TONE);
    Check.equal(Sound.SOUND_STOPPED, sound.getState(), "initialised");
    List<Integer> ev = events(lastPlayer().sequence);
    Check.isTrue(ev.size() >= 6, "has notes: " + ev);
    int e = ev.get(0);
    Check.equal(e + 1, (int) ev.get(2), "F after E");
    Check.equal(e + 3, (int) ev.get(4), "G after F");
    Check.equal(4, e % 12, "first note is an E");
    Check.equal(101, (int) ev.get(1), "a quarter note at 160 bpm: 375 ms in 3.7 ms units");
    Check.throwsType(IllegalArgumentException.class,
        () -> new Sound(Arrays.copyOf(ota, 12), Sound.FORMAT_TONE), "truncated tone");
    Check.throwsType(IllegalArgumentException.class,
        () -> new Sound(new byte[] {1, 0x10, 0}, Sound.FORMAT_TONE), "not a ringing tone");
  }
}

package tallwick.jvmtest;

import com.nokia.mid.sound.Sound;
import java.io.ByteArrayOutputStream;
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

  /** A ringing tone written field by field, most significant bit first. */
  private static final class Tone {
    private final ByteArrayOutputStream out = new ByteArrayOutputStream();
    private int pending;
    private int count;

    Tone put(int width, int value) {
      for (int i = width - 1; i >= 0; i--) {
        pending = pending << 1 | ((value >> i) & 1);
        if (++count == 8) {
          out.write(pending);
          pending = 0;
          count = 0;
        }
      }
      return this;
    }

    /** A basic song header: programming command, sound command, title. */
    static Tone basic(String title, int patterns) {
      Tone t = new Tone().put(8, 2).put(7, 0x25).put(1, 0).put(7, 0x1D).put(3, 1)
          .put(4, title.length());
      for (char c : title.toCharArray()) t.put(8, c);
      return t.put(8, patterns);
    }

    Tone pattern(int id, int loop, int instructions) {
      return put(3, 0).put(2, id).put(4, loop).put(8, instructions);
    }

    Tone note(int value, int length, int specifier) {
      return put(3, 1).put(4, value).put(3, length).put(2, specifier);
    }

    byte[] bytes() {
      while (count != 0) put(1, 0);
      return out.toByteArray();
    }
  }

  /**
   * Whole ringing tones against the tone sequences they become: tempo, scale,
   * lengths with every specifier, staccato, volume, long notes split into
   * parts, pattern repeats and reuse, Unicode titles; and the tones refused.
   */
  public static void testRingingToneTable() {
    Tone every = Tone.basic("AB", 1).pattern(0, 0, 25).put(3, 2).put(2, 1).put(3, 4).put(5, 13);
    for (int length = 0; length < 6; length++) {
      every.note(1 + 2 * length, length, length % 4);
    }
    for (int specifier = 0; specifier < 4; specifier++) {
      every.note(12 - specifier, 2, specifier);
    }
    every.note(0, 3, 0).put(3, 5).put(4, 7).note(10, 2, 0).put(3, 5).put(4, 15)
        .put(3, 2).put(2, 0).note(1, 2, 0).put(3, 2).put(2, 3).note(12, 5, 2)
        .put(3, 4).put(5, 31).note(5, 5, 3).note(6, 4, 0).put(3, 4).put(5, 0).note(7, 5, 0);
    Tone staccato = Tone.basic("", 2).pattern(1, 2, 5).put(3, 3).put(2, 2).note(1, 2, 0)
        .note(0, 2, 0).put(3, 3).put(2, 1).note(3, 2, 0).pattern(1, 15, 0);
    Tone slow = Tone.basic("S", 1).pattern(3, 0, 4).put(3, 4).put(5, 0).note(1, 0, 1)
        .put(3, 3).put(2, 2).note(2, 0, 2);
    Tone temporary = new Tone().put(8, 3).put(7, 0x25).put(1, 0).put(7, 0x22).put(1, 0)
        .put(7, 0x1D).put(3, 2).put(8, 1).pattern(0, 0, 1).note(9, 2, 0);
    Tone unicode = new Tone().put(8, 2).put(7, 0x22).put(1, 0).put(7, 0x1D).put(3, 1).put(4, 1)
        .put(16, 0x416).put(8, 1).pattern(2, 0, 1).note(4, 1, 1);
    Object[][] cases = {
        {"every length and specifier", every.bytes(),
            "FE 01 FD 7F FC 7F 48 7F 48 7F 48 7F 48 7F 48 44 4A 7F 4A 7F 4A 7F 4A 33 "
            + "4C 7F 4C 7D 4E 30 50 24 52 1B 53 7F 53 11 52 7F 52 59 51 7F 51 7D 50 60 "
            + "FF 48 F8 2E 51 7F 51 11 F8 64 3C 7F 3C 11 6B 20 64 01 65 04 66 51"},
        {"staccato, repeat, reuse", staccato.bytes(),
            "FE 01 FD 7F FC 7F 48 7F 48 01 FF 7F FF 01 FF 7F FF 7F FF 02 4A 7F 4A 7F "
            + "4A 02 48 7F 48 01 FF 7F FF 01 FF 7F FF 7F FF 02 4A 7F 4A 7F 4A 02 48 7F "
            + "48 01 FF 7F FF 01 FF 7F FF 7F FF 02 4A 7F 4A 7F 4A 02 48 7F 48 01 FF 7F "
            + "FF 01 FF 7F FF 7F FF 02 4A 7F 4A 7F 4A 02"},
        {"slowest tempo splits notes", slow.bytes(),
            "FE 01 FD 7F FC 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F "
            + "48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F "
            + "48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 7F 48 3D 49 7F 49 7F "
            + "49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F 49 7F "
            + "49 7F 49 7F 49 7F 49 63 FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F "
            + "FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 7F FF 63"},
        {"temporary song after a Unicode marker", temporary.bytes(),
            "FE 01 FD 7F FC 7F 50 7F 50 7F 50 02"},
        {"Unicode title", unicode.bytes(),
            "FE 01 FD 7F FC 7F 4B 7F 4B 7F 4B 7F 4B 7F 4B 7F 4B 7F 4B 06"},
        {"note value 13", Tone.basic("", 1).pattern(0, 0, 1).note(13, 2, 0).bytes(), null},
        {"length 6", Tone.basic("", 1).pattern(0, 0, 1).note(1, 6, 0).bytes(), null},
        {"instruction 0", Tone.basic("", 1).pattern(0, 0, 1).put(3, 0).put(8, 0).bytes(), null},
        {"instruction 6", Tone.basic("", 1).pattern(0, 0, 1).put(3, 6).put(8, 0).bytes(), null},
        {"pattern header", Tone.basic("", 1).put(3, 1).put(2, 0).put(4, 0).put(8, 0).bytes(), null},
        {"reused pattern never defined", Tone.basic("", 1).pattern(2, 0, 0).bytes(), null},
        {"song type 3", new Tone().put(8, 1).put(7, 0x1D).put(3, 3).put(8, 0).bytes(), null},
        {"no sound command", new Tone().put(8, 1).put(7, 0x25).put(8, 0).bytes(), null},
        {"unknown command", new Tone().put(8, 1).put(7, 0x0A).put(8, 0).bytes(), null},
        {"truncated pattern", Tone.basic("", 1).pattern(0, 0, 3).note(1, 2, 0).bytes(), null},
        {"empty", new byte[0], null},
    };
    for (Object[] c : cases) {
      Manager.resetForTest();
      byte[] tone = (byte[]) c[1];
      if (c[2] == null) {
        Check.throwsType(IllegalArgumentException.class, () -> new Sound(tone, Sound.FORMAT_TONE),
            (String) c[0]);
      } else {
        new Sound(tone, Sound.FORMAT_TONE);
        Check.equal((String) c[2], Check.hex(lastPlayer().sequence), (String) c[0]);
      }
    }
  }

  /** Beeps: the nearest MIDI note, lengths in 3.7 ms units, at least one unit, at most 10 s. */
  public static void testBeepTable() {
    long[][] cases = {{440, 100, 69, 27}, {1, 50, 0, 13}, {8, 1, 0, 1}, {9, 0, 2, 1},
        {466, 1000, 70, 127}, {1000, 3, 83, 1}, {4186, 37, 108, 10}, {12544, 400, 127, 108},
        {20000, 5, 127, 1}, {261, 9, 60, 2}, {277, 10, 61, 3}};
    for (long[] c : cases) {
      Manager.resetForTest();
      new Sound((int) c[0], c[1]);
      byte[] seq = lastPlayer().sequence;
      Check.equal(c[2], seq[6], c[0] + " Hz, " + c[1] + " ms: note");
      Check.equal(c[3], seq[7], c[0] + " Hz, " + c[1] + " ms: units");
    }
  }
}

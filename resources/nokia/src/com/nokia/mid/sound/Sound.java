package com.nokia.mid.sound;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import javax.microedition.media.Manager;
import javax.microedition.media.MediaException;
import javax.microedition.media.Player;
import javax.microedition.media.PlayerListener;
import javax.microedition.media.control.ToneControl;
import javax.microedition.media.control.VolumeControl;

/**
 * Tones, ringing tones and WAV clips played through Mobile Media players.
 *
 * Ringing tones and beeps become tone sequences; WAV (and MIDI, recognised by
 * its header) go to a player for their content type. Playback failures leave
 * the sound stopped instead of throwing, as the API promises. One sound plays
 * at a time: starting one stops the one before.
 */
public class Sound implements PlayerListener {
  public static final int FORMAT_TONE = 1;
  public static final int FORMAT_WAV = 5;
  public static final int SOUND_PLAYING = 0;
  public static final int SOUND_STOPPED = 1;
  public static final int SOUND_UNINITIALIZED = 3;

  /*
   * Tone sequences run at tempo 127 (508 beats per minute) with 127 units a
   * whole note: 3.7 ms a unit, 127 * 4 * 127 = 64516 units a minute of whole
   * notes. The numbers are written out where they are used: every named
   * constant would be one more field in the class file the phone loads.
   */

  /** Ringing-tone tempi by index, in beats per minute, one char each: a table in the constant pool. */
  private static final String BPM = "\u0019\u001c\u001f\u0023\u0028\u002d\u0032\u0038\u003f\u0046\u0050\u005a\u0064\u0070\u007d\u008c\u00a0\u00b4\u00c8\u00e1\u00fa\u011d\u0140\u0163\u0190\u01c2\u01f4\u0235\u027b\u02cb\u0320\u0384";

  private static Sound playing;

  private byte[] data;
  private String contentType;
  private byte[] toneSequence;
  private Player player;
  private int state = SOUND_UNINITIALIZED;
  private int gain = -1;
  private SoundListener listener;

  public Sound(byte[] data, int type) {
    init(data, type);
  }

  public Sound(int freq, long duration) {
    init(freq, duration);
  }

  /** Loads a clip; a ringing tone must parse, other data is recognised by its header. */
  public synchronized void init(byte[] data, int type) {
    release();
    if (data == null) {
      throw new NullPointerException();
    }
    if (startsWith(data, "RIFF")) {
      contentType = "audio/x-wav";
    } else if (startsWith(data, "MThd")) {
      contentType = "audio/midi";
    } else if (type == FORMAT_TONE) {
      toneSequence = ringingTone(data);
    } else {
      throw bad();
    }
    this.data = data;
    setState(SOUND_STOPPED);
    player = createPlayer();
  }

  /** A beep of freq Hz (0 is silence) for duration milliseconds, at most 10 seconds. */
  public synchronized void init(int freq, long duration) {
    release();
    if (freq < 0 || duration < 0) {
      throw bad();
    }
    ByteArrayOutputStream out = sequenceStart();
    // Beeps are meant to be short; a longer one is cut rather than built in memory.
    long millis = Math.min(duration, 10000);
    int units = (int) ((millis * 64516 + 120000) / 240000);
    note(out, freq == 0 ? ToneControl.SILENCE : noteOf(freq), Math.max(units, 1));
    toneSequence = out.toByteArray();
    setState(SOUND_STOPPED);
    player = createPlayer();
  }

  public synchronized int getState() {
    return state;
  }

  /** Plays from the start; loop 0 repeats until stopped. */
  public synchronized void play(int loop) {
    if (loop < 0) {
      throw bad();
    }
    if (state == SOUND_UNINITIALIZED) {
      return;
    }
    stop();
    startPlayer(loop == 0 ? -1 : loop, true);
  }

  public synchronized void stop() {
    if (state != SOUND_PLAYING) {
      return;
    }
    try {
      if (player != null) {
        player.stop();
      }
    } catch (MediaException e) {
      // The player could not stop; the sound is reported stopped all the same,
      // since the caller asked for silence and the API has no error to give.
    }
    setState(SOUND_STOPPED);
  }

  /** Continues a stopped sound; tones start again from the beginning. */
  public synchronized void resume() {
    if (state != SOUND_STOPPED) {
      return;
    }
    startPlayer(0, toneSequence != null);
  }

  public synchronized void release() {
    if (state == SOUND_UNINITIALIZED) {
      return;
    }
    stop();
    if (player != null) {
      player.removePlayerListener(this);
      player.close();
      player = null;
    }
    if (playing == this) {
      playing = null;
    }
    data = null;
    contentType = null;
    toneSequence = null;
    setState(SOUND_UNINITIALIZED);
  }

  /** Gain 0..255, kept within range, becomes volume 0..100. */
  public synchronized void setGain(int gain) {
    this.gain = Math.max(0, Math.min(255, gain));
    applyGain();
  }

  public synchronized int getGain() {
    if (gain >= 0) {
      return gain;
    }
    VolumeControl volume = volumeControl();
    return volume == null ? -1 : (volume.getLevel() * 255 + 50) / 100;
  }

  public synchronized void setSoundListener(SoundListener listener) {
    this.listener = listener;
  }

  public static int getConcurrentSoundCount(int type) {
    if (type != FORMAT_TONE && type != FORMAT_WAV) {
      throw bad();
    }
    return 1;
  }

  /** Tones always; WAV when the device lists a WAV content type. */
  public static int[] getSupportedFormats() {
    String[] types = Manager.getSupportedContentTypes(null);
    for (int i = 0; types != null && i < types.length; i++) {
      if (types[i].endsWith("/x-wav") || types[i].endsWith("/wav")) {
        return new int[] {FORMAT_TONE, FORMAT_WAV};
      }
    }
    return new int[] {FORMAT_TONE};
  }

  /** Follows the player when it ends, stops or starts by itself. */
  public synchronized void playerUpdate(Player p, String event, Object eventData) {
    if (p != player) {
      return;
    }
    boolean started = p.getState() == Player.STARTED;
    if (state == SOUND_PLAYING && !started) {
      setState(SOUND_STOPPED);
    } else if (state == SOUND_STOPPED && started) {
      setState(SOUND_PLAYING);
    }
  }

  // ---- Players ---------------------------------------------------------------

  /** A realized player for the loaded sound, or null when the device refuses it. */
  private Player createPlayer() {
    Player p = null;
    try {
      if (toneSequence != null) {
        p = Manager.createPlayer(Manager.TONE_DEVICE_LOCATOR);
        p.realize();
        ToneControl tone = (ToneControl) p.getControl("ToneControl");
        if (tone == null) {
          p.close();
          return null;
        }
        tone.setSequence(toneSequence);
      } else {
        p = Manager.createPlayer(new ByteArrayInputStream(data), contentType);
        p.realize();
      }
      p.addPlayerListener(this);
      return p;
    } catch (Exception e) {
      // Media, I/O, security and refused-content failures alike.
      if (p != null) {
        p.close();
      }
      return null;
    }
  }

  /** Starts the player; loopCount 0 keeps the current count. Failures leave it stopped. */
  private void startPlayer(int loopCount, boolean fromStart) {
    if (player == null) {
      player = createPlayer();
      if (player == null) {
        return;
      }
    }
    if (playing != null && playing != this) {
      playing.stop();
    }
    playing = this;
    try {
      if (fromStart) {
        try {
          player.setMediaTime(0);
        } catch (MediaException e) {
          // Some players cannot seek; they then carry on from where they are.
        }
      }
      if (loopCount != 0) {
        player.setLoopCount(loopCount);
      }
      applyGain();
      player.start();
      setState(SOUND_PLAYING);
    } catch (Exception e) {
      setState(SOUND_STOPPED);
    }
  }

  private VolumeControl volumeControl() {
    if (player == null || player.getState() == Player.CLOSED
        || player.getState() == Player.UNREALIZED) {
      return null;
    }
    return (VolumeControl) player.getControl("VolumeControl");
  }

  private void applyGain() {
    VolumeControl volume = volumeControl();
    if (volume != null && gain >= 0) {
      volume.setLevel((gain * 100 + 127) / 255);
    }
  }

  private void setState(int newState) {
    if (state != newState) {
      state = newState;
      if (listener != null) {
        listener.soundStateChanged(this, newState);
      }
    }
  }

  /** The one failure the API names for data and arguments it cannot take. */
  private static IllegalArgumentException bad() {
    return new IllegalArgumentException();
  }

  private static boolean startsWith(byte[] data, String magic) {
    if (data.length < magic.length()) {
      return false;
    }
    for (int i = 0; i < magic.length(); i++) {
      if (data[i] != magic.charAt(i)) {
        return false;
      }
    }
    return true;
  }

  // ---- Tone sequences -----------------------------------------------------------

  private static ByteArrayOutputStream sequenceStart() {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(ToneControl.VERSION);
    out.write(1);
    out.write(ToneControl.TEMPO);
    out.write(127);
    out.write(ToneControl.RESOLUTION);
    out.write(127);
    return out;
  }

  /** Writes a note of any length as consecutive events of at most 127 units. */
  private static void note(ByteArrayOutputStream out, int note, int units) {
    while (units > 0) {
      int part = Math.min(units, 127);
      out.write(note);
      out.write(part);
      units -= part;
    }
  }

  /**
   * The MIDI note nearest to freq Hz (note 69 is 440 Hz), in integer
   * arithmetic: note frequencies in microhertz from note 0 (8.175799 Hz) up,
   * a semitone being a factor of 1.05946309.
   */
  private static int noteOf(int freq) {
    long target = freq * 1000000L;
    long f = 8175799;
    int best = 0;
    long bestDistance = Long.MAX_VALUE;
    for (int n = 0; n < 128; n++) {
      long distance = Math.abs(f - target);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = n;
      }
      f = (f * 105946309 + 50000000) / 100000000;
    }
    return best;
  }

  /**
   * Converts a Smart Messaging ringing tone (basic or temporary song) into a
   * tone sequence. Tempo changes are folded into the note lengths, pattern
   * repeats are written out (an endless repeat plays once) and staccato notes
   * sound for half their length.
   */
  static byte[] ringingTone(byte[] data) {
    int[] pos = {0};
    int parts = bits(data, pos, 8);
    boolean unicode = false;
    for (int part = 0; part < parts; part++) {
      int command = bits(data, pos, 7);
      if (command == 0x25 || command == 0x22) {
        // Ringing-tone programming and Unicode markers end on a byte boundary.
        unicode |= command == 0x22;
        pos[0] = (pos[0] + 7) / 8 * 8;
      } else if (command == 0x1D) {
        return song(data, pos, unicode);
      } else {
        throw bad();
      }
    }
    throw bad();
  }

  private static byte[] song(byte[] data, int[] pos, boolean unicode) {
    int songType = bits(data, pos, 3);
    if (songType == 1) {
      int titleLength = bits(data, pos, 4);
      pos[0] += titleLength * (unicode ? 16 : 8);
    } else if (songType != 2) {
      throw bad();
    }
    ByteArrayOutputStream out = sequenceStart();
    byte[][] patterns = new byte[4][];
    int[] settings = {1, 8, 0};  // scale, tempo index, style
    int patternCount = bits(data, pos, 8);
    for (int p = 0; p < patternCount; p++) {
      if (bits(data, pos, 3) != 0) {
        throw bad();
      }
      int id = bits(data, pos, 2);
      int loop = bits(data, pos, 4);
      int count = bits(data, pos, 8);
      if (count > 0) {
        patterns[id] = pattern(data, pos, count, settings);
      } else if (patterns[id] == null) {
        throw bad();
      }
      int times = loop == 15 ? 1 : 1 + loop;
      for (int t = 0; t < times; t++) {
        out.write(patterns[id], 0, patterns[id].length);
      }
    }
    return out.toByteArray();
  }

  private static byte[] pattern(byte[] data, int[] pos, int count, int[] settings) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (int i = 0; i < count; i++) {
      int id = bits(data, pos, 3);
      if (id == 1) {
        int value = bits(data, pos, 4);
        int length = bits(data, pos, 3);
        int specifier = bits(data, pos, 2);
        if (value > 12 || length > 5) {
          throw bad();
        }
        // Whole note = 4 beats; dotted x3/2, double-dotted x7/4, triplet x2/3:
        // numerators "\1\3\7\2", denominators "\1\2\4\3".
        long divisor = (long) BPM.charAt(settings[1]) * (1 << length) * "\1\2\4\3".charAt(specifier);
        int units = (int) ((2L * 64516 * "\1\3\7\2".charAt(specifier) + divisor) / (2 * divisor));
        units = Math.max(units, 1);
        int note = value == 0 ? ToneControl.SILENCE : 60 + 12 * settings[0] + value - 1;
        if (settings[2] == 2 && value != 0 && units > 1) {
          note(out, note, units / 2);
          note(out, ToneControl.SILENCE, units - units / 2);
        } else {
          note(out, note, units);
        }
      } else if (id == 2) {
        settings[0] = bits(data, pos, 2);
      } else if (id == 3) {
        settings[2] = bits(data, pos, 2);
      } else if (id == 4) {
        settings[1] = bits(data, pos, 5);
      } else if (id == 5) {
        out.write(ToneControl.SET_VOLUME);
        out.write(bits(data, pos, 4) * 100 / 15);
      } else {
        throw bad();
      }
    }
    return out.toByteArray();
  }

  /** The next n bits, most significant first. */
  private static int bits(byte[] data, int[] pos, int n) {
    int value = 0;
    for (int i = 0; i < n; i++) {
      int bit = pos[0]++;
      if (bit / 8 >= data.length) {
        throw bad();
      }
      value = value << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
  }
}

package com.nokia.mid.sound;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import javax.microedition.media.Manager;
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
 *
 * Every game that uses the API carries this class, so it is kept small: few
 * methods, few locals alive at branches, tables in strings.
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

  private static Sound playing;

  /** The clip, or the tone sequence when there is no content type. */
  private byte[] data;
  private String contentType;
  private Player player;
  private int state = SOUND_UNINITIALIZED;
  private int gain = -1;
  private SoundListener listener;
  /** The next bit of data to read while a ringing tone is converted. */
  private int bit;

  public Sound(byte[] data, int type) {
    init(data, type);
  }

  public Sound(int freq, long duration) {
    init(freq, duration);
  }

  /** Loads a clip; a ringing tone must parse, other data is recognised by its header. */
  public synchronized void init(byte[] data, int type) {
    release();
    int head = data.length < 4 ? 0
        : data[0] << 24 | (data[1] & 0xFF) << 16 | (data[2] & 0xFF) << 8 | data[3] & 0xFF;
    this.data = data;
    if (head == 0x52494646) {  // "RIFF"
      contentType = "audio/x-wav";
    } else if (head == 0x4D546864) {  // "MThd"
      contentType = "audio/midi";
    } else if (type == FORMAT_TONE) {
      this.data = ringingTone();
    } else {
      throw new IllegalArgumentException();
    }
    setState(SOUND_STOPPED);
    createPlayer();
  }

  /** A beep of freq Hz (0 is silence) for duration milliseconds, at most 10 seconds. */
  public synchronized void init(int freq, long duration) {
    release();
    if (freq < 0 || duration < 0) {
      throw new IllegalArgumentException();
    }
    // The MIDI note nearest to freq (note 69 is 440 Hz): note frequencies in
    // microhertz from note 0 (8.175799 Hz) up, a semitone being a factor of
    // 1.05946309, until freq lies below the middle of a note and the next.
    int n = (freq - 1) >> 31;  // -1, ToneControl.SILENCE, for 0 Hz; else from note 0
    for (long f = 8175799; n >= 0 && n < 127; n++) {
      long next = (f * 105946309 + 50000000) / 100000000;
      if (freq * 2000000L <= f + next) {
        break;
      }
      f = next;
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    note(out, ToneControl.VERSION, 1);
    note(out, ToneControl.TEMPO, 127);
    note(out, ToneControl.RESOLUTION, 127);
    // Beeps are meant to be short; a longer one is cut rather than built in memory.
    note(out, n, Math.max(((int) Math.min(duration, 10000) * 64516 + 120000) / 240000, 1));
    data = out.toByteArray();
    setState(SOUND_STOPPED);
    createPlayer();
  }

  public synchronized int getState() {
    return state;
  }

  /** Plays from the start; loop 0 repeats until stopped. */
  public synchronized void play(int loop) {
    if (loop < 0) {
      throw new IllegalArgumentException();
    }
    stop();
    start(loop == 0 ? -1 : loop);
  }

  public synchronized void stop() {
    if (state == SOUND_PLAYING) {
      try {
        player.stop();
      } catch (Exception e) {
        // The player could not stop; the sound is reported stopped all the same,
        // since the caller asked for silence and the API has no error to give.
      }
      setState(SOUND_STOPPED);
    }
  }

  /** Continues a stopped sound; tones start again from the beginning. */
  public synchronized void resume() {
    start(0);
  }

  /** Releases the player and the data; a released sound stays silent until the next init. */
  public synchronized void release() {
    stop();
    if (player != null) {
      // The closed player's last event finds the sound stopped, or the player
      // no longer its own: it changes nothing.
      player.close();
      player = null;
    }
    if (playing == this) {
      playing = null;
    }
    data = null;
    contentType = null;
    setState(SOUND_UNINITIALIZED);
  }

  /** Gain 0..255, kept within range, becomes volume 0..100. */
  public synchronized void setGain(int gain) {
    this.gain = Math.max(0, Math.min(255, gain));
    setLevel();
  }

  public synchronized int getGain() {
    if (gain >= 0) {
      return gain;
    }
    int level = setLevel();
    return level < 0 ? -1 : (level * 255 + 50) / 100;
  }

  public synchronized void setSoundListener(SoundListener listener) {
    this.listener = listener;
  }

  public static int getConcurrentSoundCount(int type) {
    if (type != FORMAT_TONE && type != FORMAT_WAV) {
      throw new IllegalArgumentException();
    }
    return 1;
  }

  /** Tones always; WAV when the device lists a WAV content type. */
  public static int[] getSupportedFormats() {
    String[] types = Manager.getSupportedContentTypes(null);
    for (int i = 0; i < types.length; i++) {
      if (types[i].endsWith("wav")) {  // audio/x-wav, audio/wav
        return new int[] {FORMAT_TONE, FORMAT_WAV};
      }
    }
    return new int[] {FORMAT_TONE};
  }

  /** Follows the player when it ends, stops or starts by itself. */
  public synchronized void playerUpdate(Player p, String event, Object eventData) {
    // Only the current player counts; a released sound has none.
    if (p == player) {
      setState(p.getState() == Player.STARTED ? SOUND_PLAYING : SOUND_STOPPED);
    }
  }

  // ---- Players ---------------------------------------------------------------

  /** Makes a realized player for the loaded sound; none when the device refuses it. */
  private void createPlayer() {
    try {
      if (contentType == null) {
        player = Manager.createPlayer(Manager.TONE_DEVICE_LOCATOR);
        player.realize();
        // A player without tone control fails here as well.
        ((ToneControl) player.getControl("ToneControl")).setSequence(data);
      } else {
        player = Manager.createPlayer(new ByteArrayInputStream(data), contentType);
        player.realize();
      }
      player.addPlayerListener(this);
    } catch (Exception e) {
      // Media, I/O, security and refused-content failures alike.
      if (player != null) {
        player.close();
        player = null;
      }
    }
  }

  /**
   * Starts a loaded sound from the start, or with loopCount 0 (resume) from
   * where a clip stopped with the count it had. Failures leave it stopped.
   */
  private void start(int loopCount) {
    if (state != SOUND_STOPPED) {
      return;
    }
    if (player == null) {
      createPlayer();
      if (player == null) {
        return;
      }
    }
    if (playing != null) {
      playing.stop();
    }
    playing = this;
    try {
      if (loopCount != 0 || contentType == null) {
        try {
          player.setMediaTime(0);
        } catch (Exception e) {
          // Some players cannot seek; they then carry on from where they are.
        }
      }
      if (loopCount != 0) {
        player.setLoopCount(loopCount);
      }
      setLevel();
      player.start();
      setState(SOUND_PLAYING);
    } catch (Exception e) {
      setState(SOUND_STOPPED);
    }
  }

  /**
   * Sets the player's volume from the gain, when a gain was set, and returns
   * the volume 0..100; -1 without a player or a volume control.
   */
  private int setLevel() {
    if (player != null) {
      VolumeControl volume = (VolumeControl) player.getControl("VolumeControl");
      if (volume != null) {
        if (gain >= 0) {
          volume.setLevel((gain * 100 + 127) / 255);
        }
        return volume.getLevel();
      }
    }
    return -1;
  }

  private void setState(int newState) {
    if (state != newState) {
      state = newState;
      if (listener != null) {
        listener.soundStateChanged(this, newState);
      }
    }
  }

  // ---- Tone sequences -----------------------------------------------------------

  /**
   * Writes a note of any length as consecutive events of at most 127 units;
   * also any other event with a value 1..127.
   */
  private static void note(ByteArrayOutputStream out, int note, int units) {
    for (; units > 0; units -= 127) {
      out.write(note);
      out.write(Math.min(units, 127));
    }
  }

  /**
   * Converts the Smart Messaging ringing tone (basic or temporary song) in
   * data into a tone sequence. Tempo changes are folded into the note
   * lengths, pattern repeats are written out (an endless repeat plays once)
   * and staccato notes sound for half their length.
   */
  private byte[] ringingTone() {
    bit = 0;
    int unicode = 0;  // 8 more bits a title character takes in Unicode
    for (int parts = bits(8); ; parts--) {
      if (parts == 0) {
        throw new IllegalArgumentException();
      }
      int command = bits(7);
      if (command == 0x1D) {
        break;
      }
      if (command == 0x22) {
        unicode = 8;
      } else if (command != 0x25) {
        throw new IllegalArgumentException();
      }
      bit = (bit + 7) & ~7;
    }
    int songType = bits(3);
    if (songType == 1) {
      int titleLength = bits(4);
      bit += titleLength * (8 + unicode);
    } else if (songType != 2) {
      throw new IllegalArgumentException();
    }
    ByteArrayOutputStream song = new ByteArrayOutputStream();
    note(song, ToneControl.VERSION, 1);
    note(song, ToneControl.TEMPO, 127);
    note(song, ToneControl.RESOLUTION, 127);
    byte[][] patterns = new byte[4][];
    // Settings by the instruction that sets them: 2 scale, 3 style, 4 tempo index.
    int[] settings = {0, 0, 1, 0, 8, 0};
    for (int p = bits(8); p > 0; p--) {
      // Pattern header: 000, pattern id (2 bits), loop (4 bits), instruction count.
      int header = bits(17);
      int id = header >> 12;
      if (id > 3) {
        throw new IllegalArgumentException();
      }
      int count = header & 0xFF;
      if (count > 0) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (; count > 0; count--) {
          int instruction = bits(3);
          if (instruction == 1) {
            // Note value (4 bits), length (3 bits), specifier (2 bits).
            int n = bits(9);
            int value = n >> 5;
            int length = n >> 2 & 7;
            int specifier = n & 3;
            if (value > 12 || length > 5) {
              throw new IllegalArgumentException();
            }
            // Ringing-tone tempi by index, in beats per minute, one char each.
            int bpm = ("\u0019\u001c\u001f\u0023\u0028\u002d\u0032\u0038"
                + "\u003f\u0046\u0050\u005a\u0064\u0070\u007d\u008c"
                + "\u00a0\u00b4\u00c8\u00e1\u00fa\u011d\u0140\u0163"
                + "\u0190\u01c2\u01f4\u0235\u027b\u02cb\u0320\u0384").charAt(settings[4]);
            // Whole note = 4 beats; dotted x3/2, double-dotted x7/4, triplet x2/3:
            // numerators "\1\3\7\2", denominators "\1\2\4\3".
            int divisor = bpm * (1 << length) * "\1\2\4\3".charAt(specifier);
            int units =
                Math.max((2 * 64516 * "\1\3\7\2".charAt(specifier) + divisor) / (2 * divisor), 1);
            int note = ToneControl.SILENCE;
            int sounding = units;
            if (value != 0) {
              note = 59 + 12 * settings[2] + value;
              if (settings[3] == 2) {  // staccato
                sounding = Math.max(units / 2, 1);
              }
            }
            note(out, note, sounding);
            note(out, ToneControl.SILENCE, units - sounding);
          } else if (instruction > 1 && instruction < 6) {
            // Scale (2 bits), style (2 bits), tempo index (5 bits), volume (4 bits).
            int v = bits("\0\0\2\2\5\4".charAt(instruction));
            settings[instruction] = v;
            if (instruction == 5) {
              out.write(ToneControl.SET_VOLUME);
              out.write(v * 100 / 15);
            }
          } else {
            throw new IllegalArgumentException();
          }
        }
        patterns[id] = out.toByteArray();
      }
      if (patterns[id] == null) {
        throw new IllegalArgumentException();
      }
      // Played 1 + loop times; loop 15, endless, plays once.
      for (int times = (header >> 8 & 15) % 15; times >= 0; times--) {
        song.write(patterns[id], 0, patterns[id].length);
      }
    }
    return song.toByteArray();
  }

  /** The next n bits of data, most significant first. */
  private int bits(int n) {
    int value = 0;
    for (; n > 0; n--) {
      if (bit >> 3 >= data.length) {
        throw new IllegalArgumentException();
      }
      value = value << 1 | data[bit >> 3] >> (7 - (bit++ & 7)) & 1;
    }
    return value;
  }
}

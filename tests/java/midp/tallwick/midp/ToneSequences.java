package tallwick.midp;

import javax.microedition.media.control.ToneControl;

/** Checks tone sequences against the ToneControl grammar. */
public final class ToneSequences {
  private ToneSequences() {}

  /** Throws IllegalArgumentException when the sequence breaks the grammar. */
  public static void check(byte[] s) {
    if (s == null) throw new IllegalArgumentException("No sequence");
    if (s.length < 2 || s[0] != ToneControl.VERSION || s[1] != 1) {
      throw new IllegalArgumentException("Sequence must start with VERSION 1");
    }
    int i = 2;
    if (i + 1 < s.length && s[i] == ToneControl.TEMPO) {
      if (s[i + 1] < 5) throw new IllegalArgumentException("Tempo out of range");
      i += 2;
    }
    if (i + 1 < s.length && s[i] == ToneControl.RESOLUTION) {
      if (s[i + 1] < 1) throw new IllegalArgumentException("Resolution out of range");
      i += 2;
    }
    while (i < s.length) {
      if (i + 1 >= s.length) throw new IllegalArgumentException("Truncated event at " + i);
      int a = s[i];
      int b = s[i + 1];
      if (a == ToneControl.SET_VOLUME) {
        if (b < 0 || b > 100) throw new IllegalArgumentException("Volume out of range");
      } else if (a == ToneControl.SILENCE || (a >= 0 && a <= 127)) {
        if (b < 1) throw new IllegalArgumentException("Duration out of range at " + i);
      } else {
        throw new IllegalArgumentException("Unsupported event " + a + " at " + i);
      }
      i += 2;
    }
  }
}

package tallwick.jvmtest;

import java.util.Arrays;
import java.util.Objects;

/** Assertions that say what differed. */
final class Check {
  private Check() {}

  static void isTrue(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  static void equal(Object expected, Object actual, String what) {
    if (!Objects.equals(expected, actual)) {
      throw new AssertionError(what + ": expected " + expected + ", got " + actual);
    }
  }

  static void equal(long expected, long actual, String what) {
    if (expected != actual) {
      throw new AssertionError(what + ": expected " + expected + " (0x" + Long.toHexString(expected)
          + "), got " + actual + " (0x" + Long.toHexString(actual) + ")");
    }
  }

  static void equal(int[] expected, int[] actual, String what) {
    if (!Arrays.equals(expected, actual)) {
      int i = Arrays.mismatch(expected, actual);
      throw new AssertionError(what + ": differ at " + i + ": expected "
          + (i < expected.length ? Integer.toHexString(expected[i]) : "end") + ", got "
          + (i < actual.length ? Integer.toHexString(actual[i]) : "end"));
    }
  }

  static void equal(byte[] expected, byte[] actual, String what) {
    if (!Arrays.equals(expected, actual)) {
      throw new AssertionError(what + ": expected " + hex(expected) + ", got " + hex(actual));
    }
  }

  static void equal(short[] expected, short[] actual, String what) {
    if (!Arrays.equals(expected, actual)) {
      int i = Arrays.mismatch(expected, actual);
      throw new AssertionError(what + ": differ at " + i);
    }
  }

  static String hex(byte[] bytes) {
    StringBuilder s = new StringBuilder();
    for (byte b : bytes) s.append(String.format("%02X ", b & 0xFF));
    return s.toString().trim();
  }

  interface Action {
    void run() throws Exception;
  }

  static void throwsType(Class<? extends Throwable> type, Action action, String what) {
    try {
      action.run();
    } catch (Throwable t) {
      if (type.isInstance(t)) return;
      throw new AssertionError(what + ": expected " + type.getSimpleName() + ", got " + t, t);
    }
    throw new AssertionError(what + ": expected " + type.getSimpleName() + ", nothing thrown");
  }
}

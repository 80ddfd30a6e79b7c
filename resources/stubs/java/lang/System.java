package java.lang;

public final class System {
  public static final java.io.PrintStream out = null;
  public static final java.io.PrintStream err = null;
  private System() {}
  public static native long currentTimeMillis();
  public static native void arraycopy(Object src, int srcPosition, Object dst, int dstPosition, int length);
  public static native int identityHashCode(Object x);
  public static String getProperty(String key) { return null; }
  public static void exit(int status) {}
  public static void gc() {}
}

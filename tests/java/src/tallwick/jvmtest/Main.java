package tallwick.jvmtest;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.Comparator;

/**
 * Runs the public static no-argument test* methods of the suite classes named
 * on the command line. Exits 1 when a test fails, 77 when every test skipped.
 */
public final class Main {
  /** Thrown by a test that cannot run here. */
  public static final class Skip extends RuntimeException {
    public Skip(String why) { super(why); }
  }

  public static void main(String[] args) throws Exception {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (String suite : args) {
      Class<?> type = Class.forName("tallwick.jvmtest." + suite);
      Method[] methods = type.getDeclaredMethods();
      Arrays.sort(methods, Comparator.comparing(Method::getName));
      for (Method m : methods) {
        if (!m.getName().startsWith("test") || !Modifier.isStatic(m.getModifiers())
            || m.getParameterCount() != 0) {
          continue;
        }
        String name = suite + "." + m.getName();
        try {
          m.invoke(null);
          System.out.println("[  PASSED ] " + name);
          passed++;
        } catch (InvocationTargetException e) {
          Throwable cause = e.getCause();
          if (cause instanceof Skip) {
            System.out.println("[ SKIPPED ] " + name + ": " + cause.getMessage());
            skipped++;
          } else {
            System.out.println("[  FAILED ] " + name);
            cause.printStackTrace(System.out);
            failed++;
          }
        }
      }
    }
    System.out.println(passed + " passed, " + failed + " failed, " + skipped + " skipped");
    if (failed > 0) {
      System.exit(1);
    }
    if (passed == 0) {
      System.exit(skipped > 0 ? 77 : 1);
    }
  }
}

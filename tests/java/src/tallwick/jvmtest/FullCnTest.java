package tallwick.jvmtest;

import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Image;

/**
 * The generated canvas class, with its two size bytes written, on the JVM: a
 * game canvas built on it reports the written size and runs full-screen.
 */
public final class FullCnTest {
  private static final String FULL_CN = "com.vavivevad.fullscreen.FullCn";
  private static final String GAME = "tallwick.jvmtest.FullCnGame";
  private static final int WIDTH_OFFSET = 263;
  private static final int HEIGHT_OFFSET = 305;

  private FullCnTest() {}

  /** Defines the patched canvas class and the game class, and leaves the rest to the parent. */
  static final class Loader extends ClassLoader {
    private final byte[] fullCn;
    private final byte[] game;

    Loader(byte[] fullCn, byte[] game) {
      super(FullCnTest.class.getClassLoader());
      this.fullCn = fullCn;
      this.game = game;
    }

    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
      synchronized (getClassLoadingLock(name)) {
        Class<?> c = findLoadedClass(name);
        if (c == null && name.equals(FULL_CN)) c = defineClass(name, fullCn, 0, fullCn.length);
        if (c == null && name.equals(GAME)) c = defineClass(name, game, 0, game.length);
        if (c == null) return super.loadClass(name, resolve);
        if (resolve) resolveClass(c);
        return c;
      }
    }
  }

  private static byte[] template() throws IOException {
    String path = System.getProperty("tallwick.fullcn");
    if (path == null || !Files.exists(Path.of(path))) {
      throw new Main.Skip("no generated canvas class at " + path);
    }
    byte[] bytes = Files.readAllBytes(Path.of(path));
    Check.equal(389, bytes.length, "template size");
    return bytes;
  }

  private static byte[] gameClass() throws IOException {
    try (InputStream in = FullCnTest.class.getResourceAsStream("FullCnGame.class")) {
      return in.readAllBytes();
    }
  }

  public static void testWrittenSizeAndFullScreen() throws Exception {
    byte[] template = template();
    int[][] sizes = {{176, 208}, {255, 1}, {128, 116}};
    for (int[] size : sizes) {
      String what = size[0] + "x" + size[1];
      byte[] patched = template.clone();
      patched[WIDTH_OFFSET] = (byte) size[0];
      patched[HEIGHT_OFFSET] = (byte) size[1];
      Loader loader = new Loader(patched, gameClass());
      Class<?> fullCn = Class.forName(FULL_CN, true, loader);
      Check.equal(Canvas.class, fullCn.getSuperclass(), what + " superclass");
      Check.isTrue(Modifier.isAbstract(fullCn.getModifiers()), what + " abstract");
      Class<?> gameType = Class.forName(GAME, true, loader);
      Check.equal(fullCn, gameType.getSuperclass(), what + " game built on the canvas class");
      Canvas game = (Canvas) gameType.getDeclaredConstructor().newInstance();
      Check.equal(size[0], game.getWidth(), what + " width");
      Check.equal(size[1], game.getHeight(), what + " height");
      Check.isTrue(game.fullScreenModeForTest(), what + " full-screen mode on");
      Check.equal(1, game.fullScreenCallsForTest(), what + " switched on once");
      Image painted = game.paintForTest();
      Check.equal(size[0], painted.getWidth(), what + " painted width");
      Check.equal(0xFF00FF00, painted.pixelForTest(size[0] - 1, size[1] - 1),
          what + " painted the whole canvas");
    }
  }
}

package tallwick.check;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.stream.Stream;

/**
 * Runs a (patched) MIDlet suite's classes on the desktop JVM beside the MIDP stand-in and checks
 * what a phone would see: every class links (so the verifier accepts it), the game's canvas can be
 * built, reports the expected size and is in full-screen mode, and extends the expected classes.
 *
 * <p>Run it with {@code java -Xverify:all} so that no class escapes verification. Exit status: 0
 * when every check holds, 1 when one fails (the reason is printed), 2 for a usage error.
 */
public final class MidletCheck {
  static final String USAGE =
      "usage: java -Xverify:all -cp STANDIN:CHECKER[:GAME] tallwick.check.MidletCheck [options]\n"
          + "  --game PATH            jar or folder of the game's classes; every class in it is\n"
          + "                         loaded and linked, which runs the verifier on it\n"
          + "  --canvas NAME          canvas class to build (a concrete class of the game)\n"
          + "  --midlet NAME          MIDlet class to build when a constructor asks for a MIDlet\n"
          + "  --expect-width N       getWidth() must return N\n"
          + "  --expect-height N      getHeight() must return N\n"
          + "  --expect-fullscreen on|off|any   full-screen mode after construction (default on)\n"
          + "  --expect-chain A,B,... the canvas's superclasses, nearest first, begin with A, B, ...\n"
          + "  --paint                also paint the canvas once on an image of its size\n"
          + "  --game-graphics        the canvas is a game canvas: draw through getGraphics,\n"
          + "                         flushGraphics, and find the drawing when it paints\n"
          + "  -h, --help\n";

  /** A check that did not hold; its message is the reason shown to the user. */
  static final class CheckFailed extends Exception {
    private static final long serialVersionUID = 1L;

    CheckFailed(String message) {
      super(message);
    }

    CheckFailed(String message, Throwable cause) {
      super(message, cause);
    }
  }

  /** A command line that cannot be understood. */
  static final class UsageError extends Exception {
    private static final long serialVersionUID = 1L;

    UsageError(String message) {
      super(message);
    }
  }

  static final class Options {
    Path game;
    String canvas;
    String midlet;
    Integer expectWidth;
    Integer expectHeight;
    String expectFullScreen = "on";
    List<String> expectChain = new ArrayList<>();
    boolean paint;
    boolean gameGraphics;
    boolean help;
  }

  private final Options options;
  private final PrintStream out;
  private ClassLoader loader;

  MidletCheck(Options options, PrintStream out) {
    this.options = options;
    this.out = out;
  }

  public static void main(String[] args) {
    Options options;
    try {
      options = parse(args);
    } catch (UsageError e) {
      System.err.println("MidletCheck: " + e.getMessage());
      System.err.print(USAGE);
      System.exit(2);
      return;
    }
    if (options.help) {
      System.out.print(USAGE);
      System.exit(0);
    }
    try {
      new MidletCheck(options, System.out).run();
      System.out.println("OK");
      System.exit(0);
    } catch (CheckFailed e) {
      System.out.flush();
      System.err.println("FAILED: " + e.getMessage());
      if (e.getCause() != null) {
        e.getCause().printStackTrace();
      }
      System.exit(1);
    }
  }

  static Options parse(String[] args) throws UsageError {
    Options o = new Options();
    for (int i = 0; i < args.length; i++) {
      String arg = args[i];
      String value = null;
      int eq = arg.indexOf('=');
      if (arg.startsWith("--") && eq > 0) {
        value = arg.substring(eq + 1);
        arg = arg.substring(0, eq);
      }
      switch (arg) {
        case "-h":
        case "--help":
          o.help = true;
          break;
        case "--paint":
          o.paint = true;
          break;
        case "--game-graphics":
          o.gameGraphics = true;
          break;
        case "--game":
        case "--canvas":
        case "--midlet":
        case "--expect-width":
        case "--expect-height":
        case "--expect-fullscreen":
        case "--expect-chain":
          if (value == null) {
            if (i + 1 >= args.length) {
              throw new UsageError(arg + " needs a value");
            }
            value = args[++i];
          }
          setValue(o, arg, value);
          break;
        default:
          throw new UsageError("unknown option '" + args[i] + "'");
      }
    }
    if (!o.help && o.game == null && o.canvas == null) {
      throw new UsageError("give --game, --canvas or both");
    }
    return o;
  }

  private static void setValue(Options o, String option, String value) throws UsageError {
    switch (option) {
      case "--game":
        o.game = Path.of(value);
        break;
      case "--canvas":
        o.canvas = binaryName(value);
        break;
      case "--midlet":
        o.midlet = binaryName(value);
        break;
      case "--expect-width":
        o.expectWidth = parseSize(option, value);
        break;
      case "--expect-height":
        o.expectHeight = parseSize(option, value);
        break;
      case "--expect-fullscreen":
        if (!value.equals("on") && !value.equals("off") && !value.equals("any")) {
          throw new UsageError(option + " takes on, off or any, not '" + value + "'");
        }
        o.expectFullScreen = value;
        break;
      case "--expect-chain":
        for (String name : value.split(",")) {
          if (!name.isBlank()) {
            o.expectChain.add(binaryName(name.trim()));
          }
        }
        break;
      default:
        throw new IllegalStateException(option);
    }
  }

  private static int parseSize(String option, String value) throws UsageError {
    try {
      return Integer.parseInt(value);
    } catch (NumberFormatException e) {
      throw new UsageError(option + " takes a number, not '" + value + "'");
    }
  }

  /** Accepts internal names (a/b/C) as well as binary names (a.b.C). */
  static String binaryName(String name) {
    String n = name.endsWith(".class") ? name.substring(0, name.length() - 6) : name;
    return n.replace('/', '.');
  }

  void run() throws CheckFailed {
    loader = makeLoader();
    if (options.game != null) {
      verifyAll();
    }
    if (options.canvas != null) {
      checkCanvas();
    }
  }

  private ClassLoader makeLoader() throws CheckFailed {
    ClassLoader parent = MidletCheck.class.getClassLoader();
    if (options.game == null) {
      return parent;
    }
    if (!Files.exists(options.game)) {
      throw new CheckFailed("game not found: " + options.game);
    }
    try {
      URL url = options.game.toUri().toURL();
      return new URLClassLoader(new URL[] {url}, parent);
    } catch (IOException e) {
      throw new CheckFailed("cannot use " + options.game + ": " + e.getMessage(), e);
    }
  }

  /** Every class of the game, by binary name, in a stable order. */
  List<String> gameClassNames() throws CheckFailed {
    List<String> names = new ArrayList<>();
    try {
      if (Files.isDirectory(options.game)) {
        try (Stream<Path> files = Files.walk(options.game)) {
          files
              .filter(p -> p.toString().endsWith(".class") && Files.isRegularFile(p))
              .forEach(p -> names.add(binaryName(options.game.relativize(p).toString()
                  .replace(File.separatorChar, '/'))));
        }
      } else {
        try (JarFile jar = new JarFile(options.game.toFile(), false)) {
          Enumeration<JarEntry> entries = jar.entries();
          while (entries.hasMoreElements()) {
            JarEntry entry = entries.nextElement();
            if (!entry.isDirectory() && entry.getName().endsWith(".class")) {
              names.add(binaryName(entry.getName()));
            }
          }
        }
      }
    } catch (IOException e) {
      throw new CheckFailed("cannot list the classes of " + options.game + ": " + e, e);
    }
    names.sort(Comparator.naturalOrder());
    return names;
  }

  /**
   * Loads and links every class of the game. Listing a class's declared members makes HotSpot
   * link it, and linking runs the verifier (on every class under -Xverify:all), without running
   * any static initializer of the game.
   */
  void verifyAll() throws CheckFailed {
    List<String> names = gameClassNames();
    if (names.isEmpty()) {
      throw new CheckFailed("no class files in " + options.game);
    }
    for (String name : names) {
      try {
        Class<?> c = Class.forName(name, false, loader);
        c.getDeclaredMethods();
      } catch (ClassNotFoundException e) {
        throw new CheckFailed("class " + name + " not found", e);
      } catch (LinkageError e) {
        throw new CheckFailed("class " + name + " does not link: " + e, e);
      }
    }
    out.println("classes verified: " + names.size());
  }

  private Class<?> load(String name, String role) throws CheckFailed {
    try {
      return Class.forName(name, false, loader);
    } catch (ClassNotFoundException e) {
      throw new CheckFailed(role + " class " + name + " not found on the class path");
    } catch (LinkageError e) {
      throw new CheckFailed(role + " class " + name + " does not load: " + e, e);
    }
  }

  void checkCanvas() throws CheckFailed {
    Class<?> canvasBase = load("javax.microedition.lcdui.Canvas", "MIDP");
    Class<?> type = load(options.canvas, "canvas");
    if (!canvasBase.isAssignableFrom(type)) {
      throw new CheckFailed(type.getName() + " is not a javax.microedition.lcdui.Canvas: "
          + String.join(" > ", chain(type)));
    }

    List<String> chain = chain(type);
    out.println("canvas: " + String.join(" > ", chain));
    checkChain(type, chain.subList(1, chain.size()));

    Object canvas = construct(type);
    int width = (Integer) call(canvas, "getWidth");
    int height = (Integer) call(canvas, "getHeight");
    out.println("width: " + width);
    out.println("height: " + height);
    if (options.expectWidth != null && width != options.expectWidth) {
      throw new CheckFailed("getWidth() returned " + width + ", expected " + options.expectWidth);
    }
    if (options.expectHeight != null && height != options.expectHeight) {
      throw new CheckFailed(
          "getHeight() returned " + height + ", expected " + options.expectHeight);
    }

    boolean fullScreen = fullScreenMode(canvas);
    out.println("full-screen: " + (fullScreen ? "on" : "off"));
    if (!options.expectFullScreen.equals("any")
        && fullScreen != options.expectFullScreen.equals("on")) {
      throw new CheckFailed("full-screen mode is " + (fullScreen ? "on" : "off")
          + ", expected " + options.expectFullScreen);
    }

    if (options.paint) {
      paint(canvas, width, height);
    }
    if (options.gameGraphics) {
      gameGraphics(canvas, width, height);
    }
  }

  /**
   * Draws a colour over the whole off-screen buffer through getGraphics, flushes it (whole and
   * in part), then paints the canvas: the buffer must have the canvas's size and its colour must
   * reach the painted image's far corner.
   */
  private void gameGraphics(Object canvas, int width, int height) throws CheckFailed {
    Class<?> gameCanvas = load("javax.microedition.lcdui.game.GameCanvas", "MIDP");
    if (!gameCanvas.isInstance(canvas)) {
      throw new CheckFailed(canvas.getClass().getName() + " is not a game canvas");
    }
    Object g = call(canvas, "getGraphics");
    if (g == null) {
      throw new CheckFailed("getGraphics() returned null");
    }
    int clipWidth = (Integer) call(g, "getClipWidth");
    int clipHeight = (Integer) call(g, "getClipHeight");
    if (clipWidth != width || clipHeight != height) {
      throw new CheckFailed("getGraphics() draws on " + clipWidth + "x" + clipHeight + ", expected "
          + width + "x" + height);
    }
    final int green = 0x00FF00;
    call(g, "setColor", green);
    call(g, "fillRect", 0, 0, width, height);
    call(canvas, "flushGraphics");
    call(canvas, "flushGraphics", 0, 0, width, height);

    Class<?> imageType = load("javax.microedition.lcdui.Image", "MIDP");
    Object image;
    try {
      image = invoke(imageType.getMethod("createImage", int.class, int.class), null,
          new Object[] {width, height}, "Image.createImage");
      Object target = invoke(imageType.getMethod("getGraphics"), image, new Object[0],
          "Image.getGraphics");
      call(canvas, "paint", target);
      int[] pixel = new int[1];
      invoke(imageType.getMethod("getRGB", int[].class, int.class, int.class, int.class,
          int.class, int.class, int.class), image,
          new Object[] {pixel, 0, 1, width - 1, height - 1, 1, 1}, "Image.getRGB");
      if ((pixel[0] & 0xFFFFFF) != green) {
        throw new CheckFailed(String.format(
            "the painted canvas shows #%06X at its far corner, expected the drawn #%06X",
            pixel[0] & 0xFFFFFF, green));
      }
    } catch (NoSuchMethodException e) {
      throw new CheckFailed("the MIDP stand-in has no mutable images: " + e, e);
    }
    out.println("game graphics: ok");
  }

  static List<String> chain(Class<?> type) {
    List<String> names = new ArrayList<>();
    for (Class<?> c = type; c != null; c = c.getSuperclass()) {
      names.add(c.getName());
    }
    return names;
  }

  private void checkChain(Class<?> type, List<String> supers) throws CheckFailed {
    List<String> expected = options.expectChain;
    if (expected.isEmpty()) {
      return;
    }
    if (supers.size() < expected.size() || !supers.subList(0, expected.size()).equals(expected)) {
      throw new CheckFailed("the superclasses of " + type.getName() + " are "
          + String.join(" > ", supers) + ", expected them to begin with "
          + String.join(" > ", expected));
    }
  }

  /**
   * Builds the canvas through its constructor with the fewest parameters: MIDlet parameters get a
   * fresh MIDlet (the --midlet class, or the parameter's own class when concrete), other
   * references null and numbers zero, much as a game's MIDlet would hand over itself.
   */
  private Object construct(Class<?> type) throws CheckFailed {
    if (Modifier.isAbstract(type.getModifiers()) || type.isInterface()) {
      throw new CheckFailed(type.getName() + " is abstract; name a concrete canvas of the game");
    }
    Constructor<?>[] constructors = type.getDeclaredConstructors();
    Arrays.sort(constructors, Comparator.comparingInt(Constructor::getParameterCount));
    if (constructors.length == 0) {
      throw new CheckFailed(type.getName() + " has no constructor");
    }
    Constructor<?> constructor = constructors[0];
    Class<?>[] types = constructor.getParameterTypes();
    Object[] args = new Object[types.length];
    for (int i = 0; i < types.length; i++) {
      args[i] = argumentFor(types[i]);
    }
    return invoke(constructor, null, args, "new " + type.getName());
  }

  private Object argumentFor(Class<?> type) throws CheckFailed {
    if (type == boolean.class) {
      return false;
    }
    if (type == char.class) {
      return '\0';
    }
    if (type == byte.class) {
      return (byte) 0;
    }
    if (type == short.class) {
      return (short) 0;
    }
    if (type == int.class) {
      return 0;
    }
    if (type == long.class) {
      return 0L;
    }
    if (type == float.class) {
      return 0f;
    }
    if (type == double.class) {
      return 0d;
    }
    Class<?> midletBase = load("javax.microedition.midlet.MIDlet", "MIDP");
    if (!midletBase.isAssignableFrom(type)) {
      return null;
    }
    Class<?> midlet = type;
    if (options.midlet != null) {
      midlet = load(options.midlet, "MIDlet");
      if (!type.isAssignableFrom(midlet)) {
        throw new CheckFailed(midlet.getName() + " is not a " + type.getName());
      }
    }
    if (Modifier.isAbstract(midlet.getModifiers())) {
      throw new CheckFailed("the canvas asks for a " + type.getName() + "; name one with --midlet");
    }
    try {
      Constructor<?> c = midlet.getDeclaredConstructor();
      return invoke(c, null, new Object[0], "new " + midlet.getName());
    } catch (NoSuchMethodException e) {
      throw new CheckFailed(midlet.getName() + " has no constructor without parameters", e);
    }
  }

  private Object call(Object target, String name, Object... args) throws CheckFailed {
    Method m = findMethod(target.getClass(), name, args.length);
    if (m == null) {
      throw new CheckFailed(target.getClass().getName() + " has no method " + name);
    }
    return invoke(m, target, args, target.getClass().getName() + "." + name);
  }

  /** The most derived method of that name and arity, whatever its access. */
  private static Method findMethod(Class<?> type, String name, int arity) {
    for (Class<?> c = type; c != null; c = c.getSuperclass()) {
      for (Method m : c.getDeclaredMethods()) {
        if (m.getName().equals(name) && m.getParameterCount() == arity
            && !Modifier.isStatic(m.getModifiers())) {
          return m;
        }
      }
    }
    return null;
  }

  private static Object invoke(java.lang.reflect.Executable e, Object target, Object[] args,
      String what) throws CheckFailed {
    try {
      e.setAccessible(true);
      if (e instanceof Constructor<?> c) {
        return c.newInstance(args);
      }
      return ((Method) e).invoke(target, args);
    } catch (InvocationTargetException ex) {
      Throwable cause = ex.getCause();
      throw new CheckFailed(what + " threw " + cause, cause);
    } catch (ReflectiveOperationException | RuntimeException | LinkageError ex) {
      throw new CheckFailed(what + " could not be called: " + ex, ex);
    }
  }

  /** Full-screen mode as the stand-in's canvas records it. */
  private boolean fullScreenMode(Object canvas) throws CheckFailed {
    for (String name :
        new String[] {"fullScreenModeForTest", "isFullScreenMode", "getFullScreenMode"}) {
      Method m = findMethod(canvas.getClass(), name, 0);
      if (m != null && (m.getReturnType() == boolean.class)) {
        return (Boolean) invoke(m, canvas, new Object[0], name);
      }
    }
    throw new CheckFailed("the MIDP stand-in's Canvas does not report full-screen mode");
  }

  private void paint(Object canvas, int width, int height) throws CheckFailed {
    Class<?> imageType = load("javax.microedition.lcdui.Image", "MIDP");
    Class<?> graphicsType = load("javax.microedition.lcdui.Graphics", "MIDP");
    Object image;
    Object graphics;
    try {
      Method create = imageType.getMethod("createImage", int.class, int.class);
      image = invoke(create, null, new Object[] {width, height}, "Image.createImage");
      graphics = invoke(imageType.getMethod("getGraphics"), image, new Object[0],
          "Image.getGraphics");
    } catch (NoSuchMethodException e) {
      throw new CheckFailed("the MIDP stand-in has no mutable images: " + e, e);
    }
    Method paint = null;
    for (Class<?> c = canvas.getClass(); c != null && paint == null; c = c.getSuperclass()) {
      try {
        paint = c.getDeclaredMethod("paint", graphicsType);
      } catch (NoSuchMethodException e) {
        // Not declared at this level; look further up.
      }
    }
    if (paint == null || Modifier.isAbstract(paint.getModifiers())) {
      throw new CheckFailed(canvas.getClass().getName() + " has no paint method");
    }
    invoke(paint, canvas, new Object[] {graphics}, canvas.getClass().getName() + ".paint");
    out.println("paint: ok");
  }
}

package tallwick.jvmtest;

import java.io.File;
import java.lang.invoke.MethodType;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import com.nokia.mid.ui.DeviceControl;
import com.nokia.mid.ui.FullCanvas;

/** The Nokia package as built: its entries, its class files and FullCanvas and DeviceControl. */
public final class NokiaClassesTest {
  static final String[] ENTRIES = {
    "com/", "com/nokia/", "com/nokia/mid/", "com/nokia/mid/sound/",
    "com/nokia/mid/sound/Sound.class", "com/nokia/mid/sound/SoundListener.class",
    "com/nokia/mid/ui/", "com/nokia/mid/ui/DeviceControl.class",
    "com/nokia/mid/ui/DirectGraphics.class", "com/nokia/mid/ui/DirectGraphicsImplemented.class",
    "com/nokia/mid/ui/DirectUtils.class", "com/nokia/mid/ui/FullCanvas.class",
  };

  private NokiaClassesTest() {}

  /** The class files of the package, by entry name, in archive order. */
  static Map<String, byte[]> classFiles() throws Exception {
    Map<String, byte[]> files = new LinkedHashMap<>();
    try (ZipFile zip = new ZipFile(new File(System.getProperty("tallwick.nokia.zip")))) {
      List<String> names = new ArrayList<>();
      zip.stream().forEach(e -> names.add(e.getName()));
      Check.equal(List.of(ENTRIES), names, "entries in order");
      for (String name : ENTRIES) {
        ZipEntry e = zip.getEntry(name);
        Check.equal(e.isDirectory() ? ZipEntry.STORED : ZipEntry.DEFLATED, e.getMethod(),
            name + " method");
        if (!e.isDirectory()) files.put(name, zip.getInputStream(e).readAllBytes());
      }
    }
    return files;
  }

  static String className(String entry) {
    return entry.substring(0, entry.length() - ".class".length()).replace('/', '.');
  }

  /** Runs under -Xverify:all, so initialising each class also verifies it. */
  public static void testEveryClassLoadsAndVerifies() throws Exception {
    for (String entry : classFiles().keySet()) {
      Class<?> c = Class.forName(className(entry), true, NokiaClassesTest.class.getClassLoader());
      Check.isTrue(Modifier.isPublic(c.getModifiers()), entry + " is public");
    }
  }

  /** CLDC 1.1 class files (45.3) carry their stack maps for the phone's verifier. */
  public static void testClassFilesArePreverifiedForCldc() throws Exception {
    for (Map.Entry<String, byte[]> e : classFiles().entrySet()) {
      ClassFile c = ClassFile.parse(e.getValue());
      Check.equal(45, c.major, e.getKey() + " major version");
      Check.equal(3, c.minor, e.getKey() + " minor version");
      Check.equal(className(e.getKey()).replace('.', '/'), c.thisClass, e.getKey() + " name");
    }
    ClassFile dg = ClassFile.parse(
        classFiles().get("com/nokia/mid/ui/DirectGraphicsImplemented.class"));
    Check.isTrue(dg.utf8.contains("StackMap"), "DirectGraphicsImplemented has stack maps");
  }

  /** The class pass retargets FullCanvas only when it names the MIDP canvas directly. */
  public static void testFullCanvasNamesTheMidpCanvasAsSuperclass() throws Exception {
    ClassFile c = ClassFile.parse(classFiles().get("com/nokia/mid/ui/FullCanvas.class"));
    Check.equal("javax/microedition/lcdui/Canvas", c.superClass, "super class entry");
    Check.equal(Canvas.class, FullCanvas.class.getSuperclass(), "loaded superclass");
    Check.isTrue(Modifier.isAbstract(FullCanvas.class.getModifiers()), "abstract");
    Constructor<?> ctor = FullCanvas.class.getDeclaredConstructor();
    Check.isTrue(Modifier.isProtected(ctor.getModifiers()), "protected constructor");
  }

  /**
   * Every field and method the package uses exists in the JVM's library or the
   * MIDP stand-in with the same descriptor: a stub that strays from the real
   * API would show up here as a missing member.
   */
  public static void testEveryReferencedMemberExists() throws Exception {
    ClassLoader loader = NokiaClassesTest.class.getClassLoader();
    for (Map.Entry<String, byte[]> e : classFiles().entrySet()) {
      for (ClassFile.Ref ref : ClassFile.parse(e.getValue()).refs) {
        if (ref.owner().startsWith("[")) continue;  // array clone(), inherited from Object
        Class<?> owner = Class.forName(ref.owner().replace('/', '.'), false, loader);
        Check.isTrue(hasMember(owner, ref, loader),
            e.getKey() + " uses missing " + ref.owner() + "." + ref.name() + ref.descriptor());
      }
    }
  }

  private static boolean hasMember(Class<?> owner, ClassFile.Ref ref, ClassLoader loader) {
    Deque<Class<?>> todo = new ArrayDeque<>();
    todo.add(owner);
    while (!todo.isEmpty()) {
      Class<?> c = todo.poll();
      if (ref.field()) {
        for (Field f : c.getDeclaredFields()) {
          if (f.getName().equals(ref.name())
              && f.getType().descriptorString().equals(ref.descriptor())) {
            return true;
          }
        }
      } else if (ref.name().equals("<init>")) {
        for (Constructor<?> k : c.getDeclaredConstructors()) {
          if (MethodType.methodType(void.class, k.getParameterTypes())
              .toMethodDescriptorString().equals(ref.descriptor())) {
            return true;
          }
        }
        return false;
      } else {
        for (Method m : c.getDeclaredMethods()) {
          if (m.getName().equals(ref.name()) && MethodType.methodType(m.getReturnType(),
              m.getParameterTypes()).toMethodDescriptorString().equals(ref.descriptor())) {
            return true;
          }
        }
      }
      if (c.getSuperclass() != null) todo.add(c.getSuperclass());
      todo.addAll(List.of(c.getInterfaces()));
    }
    return false;
  }

  static final class Game extends FullCanvas {
    protected void paint(Graphics g) {}
  }

  public static void testFullCanvasIsFullScreenAndRefusesCommands() {
    Game game = new Game();
    Check.isTrue(game.fullScreenModeForTest(), "full-screen mode on");
    Command back = new Command("Back", Command.BACK, 1);
    Check.throwsType(IllegalStateException.class, () -> game.addCommand(back), "addCommand");
    Check.throwsType(IllegalStateException.class, () -> game.setCommandListener((c, d) -> {}),
        "setCommandListener");
    Check.isTrue(game.commandsForTest().isEmpty(), "no command added");
    Check.equal(null, game.commandListenerForTest(), "no listener set");
  }

  public static void testFullCanvasKeyCodes() {
    Object[][] keys = {
      {FullCanvas.KEY_SOFTKEY1, -6}, {FullCanvas.KEY_SOFTKEY2, -7}, {FullCanvas.KEY_SOFTKEY3, -5},
      {FullCanvas.KEY_SEND, -10}, {FullCanvas.KEY_END, -11}, {FullCanvas.KEY_UP_ARROW, -1},
      {FullCanvas.KEY_DOWN_ARROW, -2}, {FullCanvas.KEY_LEFT_ARROW, -3},
      {FullCanvas.KEY_RIGHT_ARROW, -4},
    };
    for (int i = 0; i < keys.length; i++) {
      Check.equal(keys[i][1], keys[i][0], "key constant " + i);
    }
  }

  public static void testDeviceControlDrivesTheDisplay() {
    Display display = Display.createForTest();
    DeviceControl.setDisplay(display);
    try {
      DeviceControl.flashLights(300);
      DeviceControl.setLights(0, 0);
      DeviceControl.setLights(0, 100);
      DeviceControl.flashLights(1L << 40);
      Check.equal(List.of(300, 0, Integer.MAX_VALUE, Integer.MAX_VALUE), display.backlightCalls,
          "backlight, a duration past int cut to the longest");
      DeviceControl.startVibra(50, 200);
      DeviceControl.startVibra(0, 200);
      DeviceControl.stopVibra();
      Check.equal(List.of(200, 0, 0), display.vibrateCalls, "vibration");
      display.controllable = false;
      Check.throwsType(IllegalStateException.class, () -> DeviceControl.startVibra(0, 0),
          "no vibrator: documented detection call throws");
      DeviceControl.stopVibra();
    } finally {
      DeviceControl.setDisplay(null);
    }
  }

  public static void testDeviceControlRefusesBadArguments() {
    Object[][] cases = {
      {"light 1", (Check.Action) () -> DeviceControl.setLights(1, 50)},
      {"level 101", (Check.Action) () -> DeviceControl.setLights(0, 101)},
      {"level -1", (Check.Action) () -> DeviceControl.setLights(0, -1)},
      {"flash -1", (Check.Action) () -> DeviceControl.flashLights(-1)},
      {"freq 101", (Check.Action) () -> DeviceControl.startVibra(101, 10)},
      {"freq -1", (Check.Action) () -> DeviceControl.startVibra(-1, 10)},
      {"duration -1", (Check.Action) () -> DeviceControl.startVibra(10, -1)},
    };
    for (Object[] c : cases) {
      Check.throwsType(IllegalArgumentException.class, (Check.Action) c[1], (String) c[0]);
    }
  }

  public static void testDeviceControlWithoutDisplayDoesNothing() throws Exception {
    DeviceControl.setDisplay(null);
    DeviceControl.flashLights(100);
    DeviceControl.setLights(0, 50);
    DeviceControl.startVibra(10, 100);
    DeviceControl.stopVibra();
  }
}

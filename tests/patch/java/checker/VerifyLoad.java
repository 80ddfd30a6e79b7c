import java.io.File;
import java.lang.reflect.Constructor;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.List;

// Loads and links classes so that the virtual machine verifies them (run it
// with -Xverify:all), and prints each class's superclass.
//
// usage: VerifyLoad CLASSPATH NAME...
//   CLASSPATH  folders, separated by the path separator
//   NAME       a binary class name; a leading '+' also creates an instance
//              through the no-argument constructor, running the chain of
//              super-constructors.
//
// Types of the phone's API that the class path lacks are made up as empty
// classes, so that the classes of a real game can be linked with a few
// stand-ins only. Exit status 0 when every class verified, 1 otherwise.
public final class VerifyLoad {
  private static final class Loader extends URLClassLoader {
    Loader(URL[] urls) {
      super(urls, ClassLoader.getPlatformClassLoader());
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
      try {
        return super.findClass(name);
      } catch (ClassNotFoundException e) {
        if (!name.startsWith("javax.") && !name.startsWith("com.nokia.")) throw e;
        // Listeners of the phone's API are interfaces; everything else a class.
        boolean isInterface = name.endsWith("Listener");
        String superclass = isInterface ? "java/lang/Object" : madeUpSuperclass(name);
        byte[] bytes = emptyClass(name.replace('.', '/'), superclass, isInterface);
        return defineClass(name, bytes, 0, bytes.length);
      }
    }
  }

  // The verifier checks assignments, so made-up types keep the phone API's
  // hierarchy where the tests' classes rely on it.
  static String madeUpSuperclass(String name) {
    String simple = name.substring(name.lastIndexOf('.') + 1);
    if (simple.endsWith("Exception")) return "java/io/IOException";
    if (name.startsWith("javax.microedition.lcdui.")) {
      switch (simple) {
        case "Screen":
        case "List":
        case "TextBox":
        case "Form":
        case "Alert":
          return "javax/microedition/lcdui/Displayable";
        case "StringItem":
        case "ImageItem":
        case "Gauge":
        case "DateField":
        case "TextField":
        case "ChoiceGroup":
        case "Spacer":
        case "CustomItem":
          return "javax/microedition/lcdui/Item";
        default:
          break;
      }
    }
    return "java/lang/Object";
  }

  // A public class or interface with no members.
  static byte[] emptyClass(String internalName, String superclass, boolean isInterface) {
    java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
    java.io.DataOutputStream data = new java.io.DataOutputStream(out);
    try {
      data.writeInt(0xCAFEBABE);
      data.writeShort(3);
      data.writeShort(45);
      data.writeShort(5);
      data.writeByte(1);
      data.writeUTF(internalName);
      data.writeByte(7);
      data.writeShort(1);
      data.writeByte(1);
      data.writeUTF(superclass);
      data.writeByte(7);
      data.writeShort(3);
      data.writeShort(isInterface ? 0x0601 : 0x0021);
      data.writeShort(2);
      data.writeShort(4);
      data.writeShort(0);
      data.writeShort(0);
      data.writeShort(0);
      data.writeShort(0);
    } catch (java.io.IOException e) {
      throw new IllegalStateException(e);
    }
    return out.toByteArray();
  }

  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: VerifyLoad CLASSPATH NAME...");
      System.exit(2);
    }
    List<URL> urls = new ArrayList<>();
    for (String folder : args[0].split(File.pathSeparator)) {
      urls.add(new File(folder).toURI().toURL());
    }
    boolean failed = false;
    try (Loader loader = new Loader(urls.toArray(new URL[0]))) {
      for (int i = 1; i < args.length; ++i) {
        boolean instantiate = args[i].startsWith("+");
        String name = instantiate ? args[i].substring(1) : args[i];
        try {
          Class<?> c = Class.forName(name, false, loader);
          // Reflection over the declared members links the class, and
          // linking verifies it.
          c.getDeclaredMethods();
          c.getDeclaredConstructors();
          if (instantiate) {
            Constructor<?> constructor = c.getDeclaredConstructor();
            constructor.setAccessible(true);
            constructor.newInstance();
          }
          Class<?> superclass = c.getSuperclass();
          System.out.println("OK " + name + " extends " + (superclass == null ? "-" : superclass.getName()));
        } catch (Throwable t) {
          failed = true;
          System.out.println("FAIL " + name + ": " + t);
        }
      }
    }
    System.exit(failed ? 1 : 0);
  }
}

package tallwick.jvmtest;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/** The parts of a class file the tests look at: version, names and member references. */
final class ClassFile {
  /** A field or method reference of the constant pool. */
  record Ref(boolean field, String owner, String name, String descriptor) {}

  int minor;
  int major;
  String thisClass;
  String superClass;
  final List<String> utf8 = new ArrayList<>();
  final List<Ref> refs = new ArrayList<>();

  static ClassFile parse(byte[] bytes) throws IOException {
    DataInputStream in = new DataInputStream(new ByteArrayInputStream(bytes));
    ClassFile c = new ClassFile();
    if (in.readInt() != 0xCAFEBABE) throw new IOException("Not a class file");
    c.minor = in.readUnsignedShort();
    c.major = in.readUnsignedShort();
    int count = in.readUnsignedShort();
    Object[] pool = new Object[count];
    int[][] links = new int[count][];
    int[] tags = new int[count];
    for (int i = 1; i < count; i++) {
      int tag = in.readUnsignedByte();
      tags[i] = tag;
      switch (tag) {
        case 1 -> pool[i] = in.readUTF();
        case 3, 4 -> in.readInt();
        case 5, 6 -> {
          in.readLong();
          i++;
        }
        case 7, 8 -> links[i] = new int[] {in.readUnsignedShort()};
        case 9, 10, 11, 12 -> links[i] = new int[] {in.readUnsignedShort(), in.readUnsignedShort()};
        default -> throw new IOException("Unexpected constant tag " + tag);
      }
    }
    for (int i = 1; i < count; i++) {
      if (tags[i] == 1) c.utf8.add((String) pool[i]);
      if (tags[i] == 9 || tags[i] == 10 || tags[i] == 11) {
        String owner = (String) pool[links[links[i][0]][0]];
        int[] nat = links[links[i][1]];
        c.refs.add(new Ref(tags[i] == 9, owner, (String) pool[nat[0]], (String) pool[nat[1]]));
      }
    }
    in.readUnsignedShort();
    c.thisClass = (String) pool[links[in.readUnsignedShort()][0]];
    int superIndex = in.readUnsignedShort();
    c.superClass = superIndex == 0 ? null : (String) pool[links[superIndex][0]];
    return c;
  }
}

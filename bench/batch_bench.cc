// Times tallwick-cli over a batch of generated MIDlet suites and compares it
// with a by-hand pipeline (unzip, perl, zip) on the same files, with zlib
// alone (deflating the same content at level 9, and doing the job's own zlib
// work: every entry inflated once, the changed classes deflated), with itself
// on two jobs; measures the bytes each patched jar gained (games
// that use the Nokia API apart, since they gain its classes) against what was
// added and changed, and the peak memory of a few runs.
//
//   batch_bench [--here] [runs] [jars]      defaults: 5 runs, 40 jars
//
// --here runs a copy of the program folder (tallwick-cli, the engines, the
// language files) made in the temporary folder, so that the job's scratch
// folder is on the same file system as the batch and the pipeline's work:
// `TMPDIR=/dev/shm batch_bench --here` separates processor time from the
// disk's (on a disk mounted with `discard`, every deleted file waits).
//
// The suites are deterministic: class files with a real constant pool (some
// extending the MIDP canvas), real PNG images and a manifest, packed with
// `zip -9` into jars from 50 KB to 2 MB; every fourth game's canvases extend
// the Nokia full-screen canvas instead of the MIDP one. Each timed run works on fresh
// copies. Times are wall-clock medians of the runs; the machine's load is
// printed with them because other work on a shared machine moves them.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/zip_records.h"

namespace {

namespace fs = std::filesystem;

// Seeds the generator behind every random choice of the batch, so the same arguments always give
// the same suite contents and the same shuffled order of sizes.
constexpr unsigned kSeed = 20240607;
// Bounds of the jar sizes aimed at. main spreads the targets geometrically between them, and their
// ratio of 40.96 sets how fast one target grows to the next.
constexpr size_t kMinJar = 50 * 1024;
constexpr size_t kMaxJar = 2 * 1024 * 1024;
// The two superclass names a generated canvas can have. IsCanvasClass looks for either string in a
// class's bytes, while the by-hand script rewrites only the MIDP one.
constexpr const char* kCanvas = "javax/microedition/lcdui/Canvas";
constexpr const char* kNokiaCanvas = "com/nokia/mid/ui/FullCanvas";

// ---------------------------------------------------------------------------
// Small helpers

void Write(const fs::path& path, const std::string& bytes) {
  // Parent folders are made first, so a caller can write a class deep inside its package folder in
  // one call. Any write failure ends the whole benchmark.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Reads the whole file as binary bytes in one pass through the stream buffer.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Wraps a path in single quotes for the shell, closing and reopening the quotes around each
// embedded quote: a'b becomes 'a'\''b'. Spaces and other special characters in temporary paths
// then reach commands unchanged.
std::string Quote(const fs::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// Runs the command through the shell and stops the benchmark on a non-zero status. Exiting here
// skips the final cleanup, so the work folder stays behind.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "command failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// Wall-clock time from the monotonic clock, so a change to the system time during a run cannot
// distort it.
double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds (user and system) of the children waited for so far.
double ChildCpuSeconds() {
  // The counters include only children that have ended and been waited for. std::system waits, so
  // the difference before and after one call is that call's processor time.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of the calling thread alone. It is used for the in-memory zlib passes, which run
// on the main thread and start no children.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it averages the
// middle two: 1, 2, 3, 4 gives 2.5. Callers always pass at least one value, since runs is at least
// 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Smallest value, printed beside each median as the run least disturbed by other work.
double Best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Keeps the first three fields of /proc/loadavg. In "0.52 0.58 0.59 1/467 123" the third space is
// at offset 14, giving "0.52 0.58 0.59". With fewer spaces the search reaches npos and the whole
// text is kept.
std::string LoadAverage() {
  std::string text = Read("/proc/loadavg");
  size_t end = 0;
  for (int fields = 0; fields < 3 && end != std::string::npos; ++fields) end = text.find(' ', end + 1);
  return text.substr(0, end);
}

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Big-endian, the order both the class-file format and PNG use. Only the low 16 bits of value are
// written.
void PutU16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

// High half first, so 0x01020304 becomes the bytes 01 02 03 04.
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

// Declared ahead because MakeSuite measures packed class sizes with it before its definition
// further down.
size_t Deflate(const std::string& in, std::string& out, int level);

// ---------------------------------------------------------------------------
// Class files: a real constant pool, fields and methods with bytecode made
// of the instruction patterns game code is full of.

class ConstantPool {
 public:
  // Each entry is stored as its tag byte followed by its body. A Utf8 body carries a two-byte
  // length and then the text.
  uint16_t Utf8(std::string_view text) {
    std::string body;
    PutU16(body, static_cast<uint32_t>(text.size()));
    body += text;
    return Add(1, body);
  }
  // Class and String entries refer to a Utf8 entry, which Add appends first. An inner entry
  // therefore always gets a lower index than the entry that names it.
  uint16_t Class(std::string_view name) { return Add(7, U16(Utf8(name))); }
  uint16_t String(std::string_view text) { return Add(8, U16(Utf8(text))); }
  uint16_t Integer(int32_t value) {
    std::string body;
    PutU32(body, static_cast<uint32_t>(value));
    return Add(3, body);
  }
  uint16_t NameAndType(std::string_view name, std::string_view descriptor) {
    return Add(12, U16(Utf8(name)) + U16(Utf8(descriptor)));
  }
  // Method and field references pair a Class entry with a NameAndType entry. Shared pieces, such
  // as the owner's name, are found again rather than duplicated.
  uint16_t Method(std::string_view owner, std::string_view name, std::string_view descriptor) {
    return Add(10, U16(Class(owner)) + U16(NameAndType(name, descriptor)));
  }
  uint16_t Field(std::string_view owner, std::string_view name, std::string_view descriptor) {
    return Add(9, U16(Class(owner)) + U16(NameAndType(name, descriptor)));
  }

  // One more than the number of entries, because indices start at 1. This is the value the
  // class-file header expects as its pool count.
  uint16_t count() const { return count_; }
  const std::string& bytes() const { return bytes_; }

 private:
  static std::string U16(uint16_t value) {
    std::string out;
    PutU16(out, value);
    return out;
  }
  // Tag plus body is the map key, so asking twice for the same constant returns the first index
  // and adds no bytes. bytes_ grows in index order, matching the numbers returned.
  uint16_t Add(uint8_t tag, const std::string& body) {
    std::string key(1, static_cast<char>(tag));
    key += body;
    auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    bytes_ += key;
    index_.emplace(key, count_);
    return count_++;
  }

  std::map<std::string, uint16_t> index_;
  std::string bytes_;
  // Index 0 is never handed out, so ClassMaker can use 0 to mean an attribute name it did not add.
  uint16_t count_ = 1;
};

// One library method a generated call can name. is_static decides whether the call pushes an
// object reference first and which invoke byte comes before the pool index.
struct ApiMethod {
  const char* owner;
  const char* name;
  const char* descriptor;
  bool is_static;
};

// Library calls that ClassMaker::Code picks from at random, giving each pool the kind of
// references game classes carry.
const ApiMethod kApi[] = {
    {"javax/microedition/lcdui/Graphics", "setColor", "(I)V", false},
    {"javax/microedition/lcdui/Graphics", "fillRect", "(IIII)V", false},
    {"javax/microedition/lcdui/Graphics", "drawRect", "(IIII)V", false},
    {"javax/microedition/lcdui/Graphics", "drawImage", "(Ljavax/microedition/lcdui/Image;III)V", false},
    {"javax/microedition/lcdui/Graphics", "drawString", "(Ljava/lang/String;III)V", false},
    {"javax/microedition/lcdui/Graphics", "setClip", "(IIII)V", false},
    {"javax/microedition/lcdui/Graphics", "clipRect", "(IIII)V", false},
    {"javax/microedition/lcdui/Graphics", "setFont", "(Ljavax/microedition/lcdui/Font;)V", false},
    {"javax/microedition/lcdui/Graphics", "translate", "(II)V", false},
    {"javax/microedition/lcdui/Image", "createImage", "(Ljava/lang/String;)Ljavax/microedition/lcdui/Image;", true},
    {"javax/microedition/lcdui/Image", "createImage", "(II)Ljavax/microedition/lcdui/Image;", true},
    {"javax/microedition/lcdui/Image", "getGraphics", "()Ljavax/microedition/lcdui/Graphics;", false},
    {"javax/microedition/lcdui/Image", "getWidth", "()I", false},
    {"javax/microedition/lcdui/Image", "getHeight", "()I", false},
    {"javax/microedition/lcdui/Font", "getFont", "(III)Ljavax/microedition/lcdui/Font;", true},
    {"javax/microedition/lcdui/Font", "stringWidth", "(Ljava/lang/String;)I", false},
    {"javax/microedition/lcdui/Display", "getDisplay",
     "(Ljavax/microedition/midlet/MIDlet;)Ljavax/microedition/lcdui/Display;", true},
    {"javax/microedition/lcdui/Display", "setCurrent", "(Ljavax/microedition/lcdui/Displayable;)V", false},
    {"javax/microedition/lcdui/Canvas", "repaint", "()V", false},
    {"javax/microedition/lcdui/Canvas", "serviceRepaints", "()V", false},
    {"javax/microedition/lcdui/Canvas", "getWidth", "()I", false},
    {"javax/microedition/lcdui/Canvas", "getHeight", "()I", false},
    {"javax/microedition/lcdui/Canvas", "getGameAction", "(I)I", false},
    {"javax/microedition/midlet/MIDlet", "notifyDestroyed", "()V", false},
    {"javax/microedition/midlet/MIDlet", "getAppProperty", "(Ljava/lang/String;)Ljava/lang/String;", false},
    {"javax/microedition/rms/RecordStore", "openRecordStore",
     "(Ljava/lang/String;Z)Ljavax/microedition/rms/RecordStore;", true},
    {"javax/microedition/rms/RecordStore", "getRecord", "(I)[B", false},
    {"javax/microedition/rms/RecordStore", "closeRecordStore", "()V", false},
    {"javax/microedition/media/Manager", "createPlayer",
     "(Ljava/io/InputStream;Ljava/lang/String;)Ljavax/microedition/media/Player;", true},
    {"javax/microedition/media/Player", "start", "()V", false},
    {"javax/microedition/media/Player", "prefetch", "()V", false},
    {"java/lang/Thread", "sleep", "(J)V", true},
    {"java/lang/Thread", "start", "()V", false},
    {"java/lang/System", "currentTimeMillis", "()J", true},
    {"java/lang/System", "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", true},
    {"java/lang/Math", "abs", "(I)I", true},
    {"java/lang/Math", "min", "(II)I", true},
    {"java/util/Random", "nextInt", "()I", false},
    {"java/lang/Object", "getClass", "()Ljava/lang/Class;", false},
    {"java/lang/Class", "getResourceAsStream", "(Ljava/lang/String;)Ljava/io/InputStream;", false},
    {"java/io/DataInputStream", "readInt", "()I", false},
    {"java/io/DataInputStream", "readUTF", "()Ljava/lang/String;", false},
    {"java/lang/StringBuffer", "append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;", false},
    {"java/lang/StringBuffer", "append", "(I)Ljava/lang/StringBuffer;", false},
    {"java/lang/StringBuffer", "toString", "()Ljava/lang/String;", false},
    {"java/lang/String", "valueOf", "(I)Ljava/lang/String;", true},
};

const char* const kWords[] = {"level", "score", "player", "enemy", "tile", "sprite", "map", "bonus", "lives",
                              "menu", "sound", "speed", "timer", "frame", "state", "bullet", "boss", "stage",
                              "world", "camera", "jump", "hit", "anim", "font", "option", "record", "pause"};

// Texts that become String constants in the pools.
const char* const kTexts[] = {"Score: ", "Level ", "Press 5 to start", "Game Over", "Paused", "Continue",
                              "New game", "Options", "Sound on", "Sound off", "High scores", "Exit", "Back",
                              "/res/tiles.png", "/res/font.png", "/res/level", ".dat", "audio/midi",
                              "/snd/theme.mid", "Loading...", "Congratulations!", "Bonus ", "Lives: "};

// Field descriptors picked at random per field. "I" appears three times, so int fields are the
// most common.
const char* const kFieldTypes[] = {"I", "I", "I", "Z", "[I", "[[I", "[B", "J", "Ljava/lang/String;",
                                   "Ljavax/microedition/lcdui/Image;", "[Ljavax/microedition/lcdui/Image;",
                                   "Ljava/util/Random;"};

// Descriptors for generated methods and for calls into the game's own classes.
const char* const kMethodTypes[] = {"()V", "(I)V", "(II)V", "()I", "(I)I", "(III)V", "(Ljavax/microedition/lcdui/Graphics;)V",
                                    "(Ljavax/microedition/lcdui/Graphics;II)V", "(I)Z", "(Ljava/lang/String;)V",
                                    "([BI)I", "(IIII)Z"};

// What all classes of one suite share: where they live, whether they carry word names and debug
// attributes, and which canvas they extend.
struct GameNames {
  std::string package;                 // "" or "com/studio/game/"
  bool obfuscated = true;
  bool nokia = false;                  // canvases extend the Nokia canvas
  std::vector<std::string> classes;    // every class of the game
};

// Turns an index into a letter name in bijective base 26: 0 is "a", 25 is "z", 26 is "aa" and 27
// is "ab". The post-decrement in the loop test makes each higher letter count from "a" rather than
// from an empty digit.
std::string ShortName(size_t i) {
  std::string name;
  do {
    name.insert(name.begin(), static_cast<char>('a' + i % 26));
    i /= 26;
  } while (i-- > 0);
  return name;
}

// Builds one complete class file in memory. It reads the suite's names and draws every choice from
// the shared generator, so the order of Make calls decides the bytes.
class ClassMaker {
 public:
  ClassMaker(const GameNames& names, std::mt19937& rng) : names_(names), rng_(rng) {}

  // One class of about `target` bytes. `kind`: 0 plain, 1 the canvas, 2 the MIDlet.
  std::string Make(const std::string& this_name, int kind, size_t target) {
    // A fresh pool per class, so every class carries only the constants its own fields and code
    // referred to.
    ConstantPool pool;
    const char* canvas = names_.nokia ? kNokiaCanvas : kCanvas;
    // Kind 1 extends the suite's canvas (the Nokia one in Nokia games), kind 2 the MIDlet class,
    // and any other kind Object.
    const char* super = kind == 1 ? canvas : kind == 2 ? "javax/microedition/midlet/MIDlet" : "java/lang/Object";
    uint16_t this_class = pool.Class(this_name);
    uint16_t super_class = pool.Class(super);
    std::vector<uint16_t> interfaces;
    if (kind == 1) interfaces.push_back(pool.Class("java/lang/Runnable"));
    if (kind == 2) interfaces.push_back(pool.Class("javax/microedition/lcdui/CommandListener"));

    // Fields.
    std::string fields;
    // Between 3 and 27 fields, so Code always has a field to pick from.
    int field_count = 3 + static_cast<int>(rng_() % 25);
    std::vector<std::pair<std::string, std::string>> own_fields;
    for (int i = 0; i < field_count; ++i) {
      std::string name = Member(i);
      std::string type = kFieldTypes[rng_() % std::size(kFieldTypes)];
      own_fields.emplace_back(name, type);
      // One field in three gets a different access flag value. Each field record holds flags, name
      // index, descriptor index and a zero attribute count.
      PutU16(fields, rng_() % 3 == 0 ? 0x0008 : 0x0000);
      PutU16(fields, pool.Utf8(name));
      PutU16(fields, pool.Utf8(type));
      PutU16(fields, 0);
    }

    // Methods until the class is about the wanted size.
    std::string methods;
    int method_count = 0;
    // Added before any method, so every method's Code attribute shares this one index.
    uint16_t code_name = pool.Utf8("Code");
    uint16_t lines_name = names_.obfuscated ? 0 : pool.Utf8("LineNumberTable");
    // Appends one method record: flags, name and descriptor, then a single Code attribute. Its
    // body is max stack, max locals, code length, the code, an empty exception table and an
    // optional line table.
    auto add_method = [&](const std::string& name, const std::string& descriptor, std::string code) {
      // Constructors always get the same flag value; other methods get the other value one time in
      // four.
      PutU16(methods, name == "<init>" ? 0x0001 : (rng_() % 4 == 0 ? 0x0009 : 0x0001));
      PutU16(methods, pool.Utf8(name));
      PutU16(methods, pool.Utf8(descriptor));
      std::string lines;
      if (lines_name != 0) {
        // One line entry per 12 bytes of code, plus one. 50 bytes of code give 5 entries at
        // offsets 0, 12, 24, 36 and 48, and an attribute length of 2 + 5 × 4 = 22.
        uint32_t count = static_cast<uint32_t>(code.size() / 12 + 1);
        PutU16(lines, lines_name);
        PutU32(lines, 2 + count * 4);
        PutU16(lines, count);
        for (uint32_t i = 0; i < count; ++i) {
          PutU16(lines, i * 12);
          // Line numbers start 30 apart per method, so each method sits at its own place in a
          // made-up source file.
          PutU16(lines, 20 + method_count * 30 + i);
        }
      }
      PutU16(methods, 1);  // one attribute: Code
      PutU16(methods, code_name);
      // 12 counts the fixed parts of the Code body: max stack and max locals (2 each), code length
      // (4), exception table length (2) and attribute count (2).
      PutU32(methods, static_cast<uint32_t>(12 + code.size() + lines.size()));
      // Both limits are random draws, 4 to 11 and 3 to 14, not derived from the code.
      PutU16(methods, 4 + rng_() % 8);   // max stack
      PutU16(methods, 3 + rng_() % 12);  // max locals
      PutU32(methods, static_cast<uint32_t>(code.size()));
      methods += code;
      PutU16(methods, 0);  // no exception table
      // The Code attribute carries one sub-attribute, the line table, only when one was built.
      PutU16(methods, lines.empty() ? 0 : 1);
      methods += lines;
      ++method_count;
    };
    {
      // The constructor is made first. It starts with a call to the superclass constructor, whose
      // reference is built against super, before its random body.
      std::string init = "\x2A";  // aload_0; invokespecial super.<init>
      init += '\xB7';
      PutU16(init, pool.Method(super, "<init>", "()V"));
      init += Code(pool, this_name, own_fields, 10 + rng_() % 200);
      if (kind == 1 && names_.nokia) {
        init += "\x03\x11\x00\x64\xB8";  // iconst_0; sipush 100; invokestatic
        PutU16(init, pool.Method("com/nokia/mid/ui/DeviceControl", "setLights", "(II)V"));
      }
      init += '\xB1';
      add_method("<init>", "()V", init);
    }
    // Canvases get the paint, key and run methods that IsCanvasClass later looks for by name. The
    // MIDlet gets its three life-cycle methods.
    if (kind == 1) {
      add_method("paint", "(Ljavax/microedition/lcdui/Graphics;)V", Code(pool, this_name, own_fields, 400 + rng_() % 1500) + "\xB1");
      add_method("keyPressed", "(I)V", Code(pool, this_name, own_fields, 100 + rng_() % 500) + "\xB1");
      add_method("keyReleased", "(I)V", Code(pool, this_name, own_fields, 30 + rng_() % 100) + "\xB1");
      add_method("run", "()V", Code(pool, this_name, own_fields, 100 + rng_() % 300) + "\xB1");
    } else if (kind == 2) {
      add_method("startApp", "()V", Code(pool, this_name, own_fields, 50 + rng_() % 200) + "\xB1");
      add_method("pauseApp", "()V", "\xB1");
      add_method("destroyApp", "(Z)V", Code(pool, this_name, own_fields, 10 + rng_() % 50) + "\xB1");
    }
    // The 40 bytes approximate the header and counts written below. Filling stops near the target
    // or at 600 methods, whichever comes first. The last method, of up to about 1,220 bytes, may
    // carry the class past the target.
    while (pool.bytes().size() + fields.size() + methods.size() + 40 < target && method_count < 600) {
      size_t length = 20 + rng_() % 1200;
      // Generated methods take their names from index 100 up. Calls into game classes in Code name
      // the same range.
      add_method(Member(100 + method_count), kMethodTypes[rng_() % std::size(kMethodTypes)],
                 Code(pool, this_name, own_fields, length) + "\xB1");
    }

    std::string attributes;
    uint16_t attribute_count = 0;
    if (!names_.obfuscated) {
      std::string source = this_name.substr(this_name.rfind('/') + 1) + ".java";
      PutU16(attributes, pool.Utf8("SourceFile"));
      PutU32(attributes, 2);
      PutU16(attributes, pool.Utf8(source));
      ++attribute_count;
    }

    // Written in class-file order: magic, version, pool count and pool, access flags, this and
    // super, interfaces, fields, methods and class attributes.
    std::string out = "\xCA\xFE\xBA\xBE";
    PutU16(out, 3);   // minor: 45.3, what CLDC tools emit
    PutU16(out, 45);
    // Written only now, after fields, methods and attributes have added all their constants to
    // this pool.
    PutU16(out, pool.count());
    out += pool.bytes();
    PutU16(out, 0x0021);  // public super
    PutU16(out, this_class);
    PutU16(out, super_class);
    PutU16(out, static_cast<uint32_t>(interfaces.size()));
    for (uint16_t i : interfaces) PutU16(out, i);
    PutU16(out, static_cast<uint32_t>(field_count));
    out += fields;
    PutU16(out, static_cast<uint32_t>(method_count));
    out += methods;
    PutU16(out, attribute_count);
    out += attributes;
    return out;
  }

 private:
  std::string Member(int i) const {
    if (names_.obfuscated) return ShortName(static_cast<size_t>(i));
    std::string name = kWords[static_cast<size_t>(i) % std::size(kWords)];
    if (i >= static_cast<int>(std::size(kWords))) name += std::to_string(i / std::size(kWords));
    return name;
  }

  // About `length` bytes of bytecode, from the patterns of game code.
  std::string Code(ConstantPool& pool, const std::string& self,
                   const std::vector<std::pair<std::string, std::string>>& fields, size_t length) {
    // Appends whole patterns until the length is reached, so the result can exceed length by the
    // size of the last pattern. Every reference goes through pool, so the constants added are
    // exactly those the code touches.
    std::string code;
    auto u16 = [&](uint16_t v) { PutU16(code, v); };
    while (code.size() < length) {
      // fields is never empty, since Make always declares at least three.
      const auto& field = fields[rng_() % fields.size()];
      switch (rng_() % 14) {
        case 0:  // this.field
        case 1:
          code += "\x2A\xB4";
          u16(pool.Field(self, field.first, field.second));
          break;
        case 2:  // this.field = local
          code += "\x2A";
          code.push_back(static_cast<char>(0x1B + rng_() % 3));
          code += "\xB5";
          u16(pool.Field(self, field.first, field.second));
          break;
        case 3: {  // a library call on the graphics or an object
          const ApiMethod& api = kApi[rng_() % std::size(kApi)];
          if (!api.is_static) code += "\x2B";
          for (int i = static_cast<int>(rng_() % 4); i > 0; --i) {
            code.push_back(static_cast<char>(0x1B + rng_() % 3));
          }
          code.push_back(api.is_static ? '\xB8' : '\xB6');
          u16(pool.Method(api.owner, api.name, api.descriptor));
          break;
        }
        case 4: {  // a call of the game's own code
          // names_.classes already holds the class being made, because MakeSuite adds each name
          // before calling Make. This pick never sees an empty list.
          const std::string& owner = names_.classes[rng_() % names_.classes.size()];
          code += "\x2A";
          code.push_back(static_cast<char>(0x1B + rng_() % 3));
          code += "\xB6";
          // The called method is one of 40 generated names from index 100 on, with a random
          // descriptor. Only its reference is added to the pool.
          u16(pool.Method(owner, Member(100 + static_cast<int>(rng_() % 40)),
                          kMethodTypes[rng_() % std::size(kMethodTypes)]));
          break;
        }
        case 5:  // local arithmetic
          code.push_back(static_cast<char>(0x1A + rng_() % 4));
          code.push_back(static_cast<char>(0x03 + rng_() % 6));
          code.push_back(rng_() % 2 == 0 ? '\x60' : '\x64');
          code.push_back(static_cast<char>(0x3B + rng_() % 4));
          break;
        case 6: {  // compare and branch
          code.push_back(static_cast<char>(0x1A + rng_() % 4));
          code += "\x10";
          code.push_back(static_cast<char>(rng_() % 100));
          code.push_back(static_cast<char>(0x9F + rng_() % 6));
          u16(static_cast<uint16_t>(4 + rng_() % 60));
          break;
        }
        case 7:  // a constant string
          code += "\x12";
          code.push_back(static_cast<char>(pool.String(kTexts[rng_() % std::size(kTexts)]) & 0xFF));
          break;
        case 8:  // sipush / bipush
          if (rng_() % 2 == 0) {
            code += "\x11";
            u16(static_cast<uint16_t>(rng_() % 2000));
          } else {
            code += "\x10";
            code.push_back(static_cast<char>(rng_() % 128));
          }
          break;
        case 9:  // array element
          code += "\x2A\xB4";
          u16(pool.Field(self, field.first, "[I"));
          code.push_back(static_cast<char>(0x1B + rng_() % 3));
          code += "\x2E";
          break;
        case 10:  // iinc
          code += "\x84";
          code.push_back(static_cast<char>(1 + rng_() % 6));
          code.push_back(static_cast<char>(rng_() % 3 == 0 ? 0xFF : 1));
          break;
        case 11:  // goto back
          code += "\xA7";
          // Subtracting from 0x10000 writes a negative two's-complement offset. A draw of 0 gives
          // 0xFFF8, which is -8, and the range runs down to -87.
          u16(static_cast<uint16_t>(0x10000 - 8 - rng_() % 80));
          break;
        case 12:  // a static of the game
          code += "\xB2";
          // Names one of the first 12 member names of a random game class as a static int.
          u16(pool.Field(names_.classes[rng_() % names_.classes.size()], Member(static_cast<int>(rng_() % 12)), "I"));
          break;
        case 13:  // an integer constant
          code += "\x13";
          // A 24-bit value, so each draw most likely adds a new Integer entry and pools keep
          // growing with constants.
          u16(pool.Integer(static_cast<int32_t>(rng_() % 0x1000000)));
          break;
      }
    }
    return code;
  }

  const GameNames& names_;
  std::mt19937& rng_;
};

// ---------------------------------------------------------------------------
// PNG images: palette sprites and RGB backgrounds, compressed IDAT.

void PngChunk(std::string& png, const char* type, const std::string& data) {
  // Chunk layout: data length, four-letter type, data, then the CRC-32 of type and data together,
  // as PNG requires.
  PutU32(png, static_cast<uint32_t>(data.size()));
  std::string body = type;
  body += data;
  png += body;
  PutU32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Every row starts with filter byte 0. Rows are runs of one colour or near copies of the row
// above, so zlib finds the kind of repetition sprite sheets and backgrounds have.
std::string MakePng(uint32_t width, uint32_t height, bool palette, std::mt19937& rng) {
  uint32_t channels = palette ? 1 : 3;
  // 8 to 63 colours. Palette images index the table directly; RGB images use it as base colours.
  int colours = 8 + static_cast<int>(rng() % 56);
  std::vector<uint8_t> table(static_cast<size_t>(colours) * 3);
  for (uint8_t& c : table) c = static_cast<uint8_t>(rng());
  std::string raw;
  std::string row(width * channels, '\0'), previous;
  for (uint32_t y = 0; y < height; ++y) {
    // The row buffer still holds the previous row here. Changing 1 + width / 16 random bytes of it
    // gives the near copy: a 64-pixel row changes 5 bytes.
    if (y > 0 && rng() % 4 == 0) {
      // A row much like the one above, as in tiles and gradients.
      for (uint32_t i = 0; i < 1 + width / 16; ++i) {
        row[rng() % row.size()] = static_cast<char>(palette ? rng() % colours : rng());
      }
    } else {
      for (uint32_t x = 0; x < width;) {
        // Runs of 1 to 10 pixels of one colour. RGB pixels add 0 to 5 of noise per channel to the
        // table colour.
        uint32_t run = 1 + rng() % 10;
        int colour = static_cast<int>(rng() % colours);
        for (; run > 0 && x < width; --run, ++x) {
          if (palette) {
            row[x] = static_cast<char>(colour);
          } else {
            for (uint32_t c = 0; c < 3; ++c) {
              row[x * 3 + c] = static_cast<char>(table[static_cast<size_t>(colour) * 3 + c] + rng() % 6);
            }
          }
        }
      }
    }
    raw.push_back('\0');  // filter: none
    raw += row;
  }
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutU32(header, width);
  PutU32(header, height);
  // Bit depth 8, then colour type 3 (palette) or 2 (RGB), then zero compression, filter and
  // interlace methods.
  header += '\x08';
  header += palette ? '\x03' : '\x02';
  header += std::string(3, '\0');
  PngChunk(png, "IHDR", header);
  if (palette) PngChunk(png, "PLTE", std::string(table.begin(), table.end()));
  // compress2 writes a zlib stream, the form IDAT holds. The buffer starts at the worst-case bound
  // and is trimmed to the size compress2 reports.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string idat(size, '\0');
  compress2(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  idat.resize(size);
  PngChunk(png, "IDAT", idat);
  PngChunk(png, "IEND", "");
  return png;
}

// ---------------------------------------------------------------------------
// One suite: a manifest, classes and images whose packed size is about `target`.

bool NokiaGame(size_t index) { return index % 4 == 3; }

// Writes one unpacked suite under root. It draws from rng in a fixed order, so the same index,
// target and generator state always give the same files.
void MakeSuite(const fs::path& root, size_t index, size_t target, std::mt19937& rng) {
  GameNames names;
  names.obfuscated = rng() % 3 != 0;
  names.nokia = NokiaGame(index);
  std::string title = std::string(kWords[rng() % std::size(kWords)]) + " " + kWords[rng() % std::size(kWords)];
  // Capitalises the title's first letter. Every word of kWords is lowercase ASCII, so subtracting
  // 32 gives its capital.
  title[0] = static_cast<char>(title[0] - 32);
  std::string folder = names.obfuscated ? "" : "com/studio" + std::to_string(index % 7) + "/game" + std::to_string(index) + "/";
  // About a third to two thirds of a suite's packed size is code.
  double code_share = 0.3 + (rng() % 1000) / 3000.0;
  // The share lies between 0.3 and just under 0.634. For a 1 MiB target, a draw of 600 gives 0.5:
  // a 512 KiB code budget, leaving 512 KiB for images.
  size_t code_budget = static_cast<size_t>(target * code_share);
  size_t image_budget = target - code_budget;

  // Classes until their packed size fills the budget: the MIDlet, one or
  // two big canvases and game logic, then many small classes.
  ClassMaker maker(names, rng);
  size_t canvases = 1 + rng() % 2;
  size_t packed = 0;
  std::string scratch;
  // The budget counts level-6 deflated bytes, so classes keep coming until their packed size, not
  // their raw size, reaches it. The first class, the MIDlet, is always made, since every budget is
  // above zero.
  for (size_t i = 0; packed < code_budget; ++i) {
    // The name is added before Make runs, so the class can pick itself as the owner of calls and
    // statics.
    names.classes.push_back(names.obfuscated ? ShortName(i) : folder + kWords[i % std::size(kWords)] + std::to_string(i));
    int kind = i == 0 ? 2 : i <= canvases ? 1 : 0;
    // The first three classes are the big ones: 8,000 to 47,999 bytes, but at most a third of the
    // target. The rest are 800 to 9,799 bytes.
    size_t size = i <= 2 ? std::min<size_t>(8000 + rng() % 40000, target / 3) : 800 + rng() % 9000;
    std::string bytes = maker.Make(names.classes[i], kind, size);
    packed += Deflate(bytes, scratch, 6);
    Write(root / (names.classes[i] + ".class"), bytes);
  }

  // The manifest's MIDlet-1 line names the first class, which is always kind 2, in dotted form.
  std::string midlet = names.classes.front();
  std::replace(midlet.begin(), midlet.end(), '/', '.');
  // Each header line ends in CR LF, and a blank line closes the main section.
  std::string manifest = "Manifest-Version: 1.0\r\nCreated-By: 1.4.2 (Sun Microsystems Inc.)\r\n"
                         "MIDlet-1: " + title + ", /icon.png, " + midlet + "\r\n" +
                         "MIDlet-Name: " + title + "\r\nMIDlet-Vendor: Studio " + std::to_string(index % 7) +
                         "\r\nMIDlet-Version: 1.0." + std::to_string(index) +
                         "\r\nMicroEdition-Configuration: CLDC-1.0\r\nMicroEdition-Profile: MIDP-2.0\r\n\r\n";
  Write(root / "META-INF/MANIFEST.MF", manifest);

  // The icon named in the manifest is written in every suite and is not counted against the image
  // budget.
  Write(root / "icon.png", MakePng(16, 16, true, rng));
  size_t images = 0;
  // Images are added until their total PNG size reaches the budget. One counter names files in
  // both bg and img, so the two folders draw from one sequence a, b, c and so on.
  for (size_t done = 0; done < image_budget; ++images) {
    // One image in five is a larger RGB background; the others are palette sprites.
    bool background = rng() % 5 == 0;
    uint32_t width = background ? 128 + rng() % 112 : 16 + rng() % 112;
    uint32_t height = background ? 96 + rng() % 224 : 16 + rng() % 96;
    std::string png = MakePng(width, height, !background, rng);
    done += png.size();
    Write(root / (background ? "bg" : "img") / (ShortName(images) + ".png"), png);
  }
  // Level data: small binary files.
  for (int i = static_cast<int>(rng() % 6); i > 0; --i) {
    std::string data;
    for (size_t n = 200 + rng() % 3000; n > 0; --n) data.push_back(static_cast<char>(rng() % 9));
    std::string name = "l";
    name += std::to_string(i);
    name += ".dat";
    Write(root / name, data);
  }
}

// ---------------------------------------------------------------------------
// The floor: zlib deflating every entry at level 9, in memory.

struct Entry {
  // Path relative to the suite root with forward slashes, as zip entry names are written.
  std::string name;
  std::string bytes;
};

// Walks a suite's folder recursively and loads every regular file in the iterator's order. main
// builds packed_entries from the same vectors, so indices match between the two.
std::vector<Entry> LoadTree(const fs::path& root) {
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      entries.push_back({item.path().lexically_relative(root).generic_string(), Read(item.path())});
    }
  }
  return entries;
}

// Raw deflate as a zip entry holds it; returns the compressed size.
size_t Deflate(const std::string& in, std::string& out, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  size_t size = z.total_out;
  deflateEnd(&z);
  out.resize(size);
  return size;
}

// The caller passes the uncompressed size, known from the source files, so one Z_FINISH call can
// fill out.
void Inflate(const std::string& in, size_t size, std::string& out) {
  z_stream z{};
  inflateInit2(&z, -15);
  out.resize(size);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
}

// A class the job retargets: a generated canvas subclass (the MIDP canvas or
// the Nokia one as its superclass, with the canvas methods).
bool IsCanvasClass(const Entry& e) {
  // Requires a .class ending, either canvas name somewhere in the bytes, and both "paint" and
  // "keyReleased". Kind 1 classes define those two methods, so a class that merely calls canvas
  // methods lacks keyReleased and fails the test.
  if (e.name.size() <= 6 || e.name.compare(e.name.size() - 6, 6, ".class") != 0) return false;
  bool canvas = e.bytes.find(kCanvas) != std::string::npos || e.bytes.find(kNokiaCanvas) != std::string::npos;
  return canvas && e.bytes.find("paint") != std::string::npos && e.bytes.find("keyReleased") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Peak memory through /usr/bin/time -v.

long PeakKiB(const std::string& command, const fs::path& report) {
  // /usr/bin/time writes its report to a file, leaving the measured command's own output
  // redirection untouched. Run stops the benchmark if the command fails.
  Run("/usr/bin/time -v -o " + Quote(report) + " " + command);
  std::string text = Read(report);
  const std::string key = "Maximum resident set size (kbytes):";
  size_t at = text.find(key);
  // Returns -1 when the report lacks the line. Otherwise atol reads the number after the colon,
  // skipping the space before it.
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  // Only a leading --here is recognised. The next two arguments are runs and jar count, so
  // "batch_bench --here 3" runs 3 times over 40 jars.
  std::vector<std::string> args(argv + 1, argv + argc);
  bool here = !args.empty() && args.front() == "--here";
  if (here) args.erase(args.begin());
  // atoi gives 0 for text that is not a number, so the floor of 1 keeps at least one run.
  int runs = args.size() > 0 ? std::max(1, std::atoi(args[0].c_str())) : 5;
  // At least 2 jars, because the size targets divide by jar_count - 1.
  size_t jar_count = args.size() > 1 ? static_cast<size_t>(std::max(2, std::atoi(args[1].c_str()))) : 40;
  fs::path bin = tallwick::platform::ProgramFolder();
  fs::path cli = bin / "tallwick-cli";
  if (!fs::exists(cli)) {
    std::fprintf(stderr, "%s not found; build the tallwick-cli target\n", cli.c_str());
    return 1;
  }
  // mkdtemp replaces the six X characters in place, so tmpl becomes the real folder name.
  std::string tmpl = (fs::temp_directory_path() / "tallwick-batch-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 1;
  fs::path work = tmpl;
  fs::path sources = work / "src", batch = work / "batch", settings = work / "empty.ini";
  // An empty settings file, passed with --settings to every tallwick-cli run.
  Write(settings, "");
  if (here) {
    fs::path copy = work / "bin";
    fs::create_directories(copy);
    // Copies only the program, the .so engines and the .lng language files. cli then points at the
    // copy inside the temporary folder.
    for (const auto& item : fs::directory_iterator(bin)) {
      std::string name = item.path().filename().string();
      if (name == "tallwick-cli" || name.ends_with(".so") || name.ends_with(".lng")) {
        fs::copy_file(item.path(), copy / name);
      }
    }
    cli = copy / "tallwick-cli";
  }

  std::printf("batch_bench: %zu jars, %d runs, %u processors, load average %s\n", jar_count, runs,
              std::thread::hardware_concurrency(), LoadAverage().c_str());
  std::printf("program: %s (scratch folder beside it); work folder: %s\n", cli.c_str(), work.c_str());

  // 1. The batch.
  std::mt19937 rng(kSeed);
  std::vector<size_t> targets;
  // Targets grow geometrically: target i is 50 KiB × 40.96^(i / (n - 1)). With 40 jars the first
  // is 50 KiB, the last 2 MiB, and one halfway up about 320 KiB.
  for (size_t i = 0; i < jar_count; ++i) {
    double t = static_cast<double>(i) / static_cast<double>(jar_count - 1);
    targets.push_back(static_cast<size_t>(kMinJar * std::pow(static_cast<double>(kMaxJar) / kMinJar, t)));
  }
  // Shuffled with the same generator before any suite is made, so sizes are mixed in file order
  // and the order is the same on every run.
  std::shuffle(targets.begin(), targets.end(), rng);
  std::vector<fs::path> jars;
  // Generation is timed only for the report. Each suite goes into its own folder src/gameNN and is
  // packed to batch/gameNN.jar.
  double generate_seconds = Seconds([&] {
    for (size_t i = 0; i < jar_count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "game%02zu", i);
      fs::path tree = sources / name;
      MakeSuite(tree, i, targets[i], rng);
      fs::path jar = batch / (std::string(name) + ".jar");
      fs::create_directories(batch);
      // The manifest first, as jar tools write it.
      Run("cd " + Quote(tree) + " && zip -9 -q -X " + Quote(jar) + " META-INF/MANIFEST.MF && zip -9 -q -r -X " +
          Quote(jar) + " . -x META-INF/MANIFEST.MF");
      // jars[i] matches trees[i], and later copies[i], by index.
      jars.push_back(jar);
    }
  });
  // Content totals come from the unpacked source trees, not from reading the jars back.
  uint64_t jar_bytes = 0, content_bytes = 0, class_bytes = 0;
  size_t entries = 0, classes = 0, canvases = 0, smallest = 0, largest = 0;
  std::vector<std::vector<Entry>> trees;
  for (size_t i = 0; i < jar_count; ++i) {
    uint64_t size = fs::file_size(jars[i]);
    jar_bytes += size;
    // smallest and largest start at 0 and keep the index of the smallest and largest jar; ties
    // keep the earlier one.
    if (size < fs::file_size(jars[smallest])) smallest = i;
    if (size > fs::file_size(jars[largest])) largest = i;
    char name[32];
    std::snprintf(name, sizeof name, "game%02zu", i);
    trees.push_back(LoadTree(sources / name));
    for (const Entry& e : trees.back()) {
      ++entries;
      content_bytes += e.bytes.size();
      // Classes are counted by name ending, and canvases by IsCanvasClass, the same test the
      // in-memory floor uses for the classes the job changes.
      if (e.name.size() > 6 && e.name.compare(e.name.size() - 6, 6, ".class") == 0) {
        ++classes;
        class_bytes += e.bytes.size();
        if (IsCanvasClass(e)) ++canvases;
      }
    }
  }
  std::printf("generated in %.1f s: %.1f MiB of jars (%.0f KiB to %.0f KiB), %zu entries, %.1f MiB unpacked,\n"
              "  %zu classes (%.1f MiB, %zu canvas subclasses), the rest PNG images, level data, manifests\n\n",
              generate_seconds, MiB(jar_bytes), fs::file_size(jars[smallest]) / 1024.0,
              fs::file_size(jars[largest]) / 1024.0, entries, MiB(content_bytes), classes, MiB(class_bytes), canvases);

  // 2, 3. The job on one and two jobs, and the pipeline, on fresh copies.
  auto fresh_copy = [&](const fs::path& to) {
    // Removes whatever an earlier run left, patched jars included, so each run starts from the
    // original bytes.
    fs::remove_all(to);
    fs::create_directories(to);
    std::vector<fs::path> copies;
    for (const fs::path& jar : jars) {
      fs::copy_file(jar, to / jar.filename());
      copies.push_back(to / jar.filename());
    }
    // The copies reach the disk before the timed run: otherwise the system
    // writes them out during it, on the processor the run competes for.
    ::sync();
    // Returned in the order of jars, so copies[i] is the copy of jars[i].
    return copies;
  };
  // Builds the command for a number of jobs over the given files, with the empty settings file;
  // every path is quoted.
  auto cli_command = [&](int jobs, const std::vector<fs::path>& files) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on long + chains.
    std::string command = Quote(cli);
    command += " -q --jobs ";
    command += std::to_string(jobs);
    command += " --settings ";
    command += Quote(settings);
    for (const fs::path& f : files) {
      command += ' ';
      command += Quote(f);
    }
    return command;
  };
  // For each jar the script unpacks into $2/x, rewrites the MIDP canvas name in every class with
  // perl, repacks with zip -9 and replaces the jar. set -e stops it at the first failing step. The
  // replacement path is also 31 bytes long, so each rewritten Utf8 constant keeps a valid length
  // prefix. Classes extending the Nokia canvas are left as they are.
  fs::path script = work / "by-hand.sh";
  Write(script,
        "set -e\n"
        "for jar in \"$1\"/*.jar; do\n"
        "  out=\"$2/x\"; rm -rf \"$out\"; mkdir -p \"$out\"\n"
        "  unzip -q \"$jar\" -d \"$out\"\n"
        "  find \"$out\" -name '*.class' -exec perl -pi -e "
        "'s#javax/microedition/lcdui/Canvas#com/vavivevad/fullscreen/FullCn#g' {} +\n"
        "  rm -f \"$jar.new\"; (cd \"$out\" && zip -9 -q -r \"$jar.new\" .)\n"
        "  mv \"$jar.new\" \"$jar\"\n"
        "done\n"
        "rm -rf \"$2/x\"\n");
  // Wall times of each run for the three ways, in run order.
  std::vector<double> one, two, pipeline;
  // Per jar of the first --jobs 1 run: bytes gained, and how the new jar
  // compares with the old one.
  std::vector<int64_t> gained(jar_count);
  std::vector<tallwick::testing::RepackComparison> repacks(jar_count);
  // Processor times are keyed by the address of the wall-time vector they belong to. line must
  // therefore be given one, two or pipeline itself, not a copy, to find its entry.
  std::map<const std::vector<double>*, std::vector<double>> cpu;
  fs::path run_folder = work / "run", output = work / "cli-output.txt";
  // Each run times --jobs 1, then --jobs 2, then the pipeline, each on its own fresh copies.
  for (int r = 0; r < runs; ++r) {
    for (int jobs : {1, 2}) {
      std::vector<fs::path> copies = fresh_copy(run_folder);
      // The program's output is captured in a file and shown only when the program fails.
      std::string command = cli_command(jobs, copies) + " > " + Quote(output) + " 2>&1";
      double cpu_before = ChildCpuSeconds();
      double s = Seconds([&] {
        if (std::system(command.c_str()) != 0) {
          std::fprintf(stderr, "tallwick-cli failed:\n%s\n", Read(output).c_str());
          std::exit(1);
        }
      });
      (jobs == 1 ? one : two).push_back(s);
      cpu[jobs == 1 ? &one : &two].push_back(ChildCpuSeconds() - cpu_before);
      // The size figures reported below come from this first --jobs 1 run alone.
      if (r == 0 && jobs == 1) {
        // A sanity check that the job did its work.
        std::string listing = work / "listing.txt";
        // The largest jar's listing must name the generated canvas class, or the benchmark stops.
        Run("unzip -l " + Quote(copies[largest]) + " > " + Quote(listing));
        if (Read(listing).find("com/vavivevad/fullscreen/FullCn.class") == std::string::npos) {
          std::fprintf(stderr, "the patched jar has no generated canvas\n");
          return 1;
        }
        for (size_t i = 0; i < jar_count; ++i) {
          // jars[i] still holds the original bytes and copies[i] the patched ones.
          std::string before = Read(jars[i]), after = Read(copies[i]);
          gained[i] = static_cast<int64_t>(after.size()) - static_cast<int64_t>(before.size());
          try {
            // CompareRepack reads the records of both jars and can throw. An unreadable jar stops
            // the benchmark.
            repacks[i] = tallwick::testing::CompareRepack(before, after);
          } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot read the records of %s: %s\n", copies[i].c_str(), e.what());
            return 1;
          }
        }
      }
    }
    // The pipeline gets its own fresh copies and is given the work folder as $2, so it unpacks
    // into work/x.
    fresh_copy(run_folder);
    double cpu_before = ChildCpuSeconds();
    pipeline.push_back(Seconds([&] { Run("sh " + Quote(script) + " " + Quote(run_folder) + " " + Quote(work)); }));
    cpu[&pipeline].push_back(ChildCpuSeconds() - cpu_before);
  }
  fs::remove_all(run_folder);

  // 4. The floor: zlib alone on the same content, in memory, one thread.
  // Wall and processor time both, since other work on the machine stretches
  // the former.
  struct Pass {
    // Wall and processor seconds for each run of one pass, in run order.
    std::vector<double> wall, cpu;
  };
  // floor_all deflates every entry at level 9. floor_job inflates every entry once and deflates
  // only the canvas classes. inflate_all only inflates.
  Pass floor_all, floor_job, inflate_all;
  uint64_t changed_input = 0, class_packed = 0, all_packed = 0;
  {
    // Each entry is deflated once before timing, so the inflate passes have real input. The totals
    // feed the packing ratios printed later.
    std::vector<std::vector<std::string>> packed_entries;
    for (const auto& tree : trees) {
      packed_entries.emplace_back();
      for (const Entry& e : tree) {
        std::string out;
        size_t size = Deflate(e.bytes, out, 9);
        all_packed += size;
        if (e.name.size() > 6 && e.name.compare(e.name.size() - 6, 6, ".class") == 0) class_packed += size;
        // Raw size of the classes the job rewrites, shown as the amount floor_job deflates.
        if (IsCanvasClass(e)) changed_input += e.bytes.size();
        packed_entries.back().push_back(std::move(out));
      }
    }
    // Thread processor time is recorded beside wall time, because these passes run in this process
    // and other load on the machine stretches only the wall time.
    auto measure = [&](Pass& pass, const std::function<void()>& work) {
      double cpu_before = ThreadCpuSeconds();
      pass.wall.push_back(Seconds(work));
      pass.cpu.push_back(ThreadCpuSeconds() - cpu_before);
    };
    // One scratch buffer shared by every pass; all results are discarded.
    std::string out;
    for (int r = 0; r < runs; ++r) {
      measure(floor_all, [&] {
        for (const auto& tree : trees) {
          for (const Entry& e : tree) Deflate(e.bytes, out, 9);
        }
      });
      // What zlib must do for the job: check every entry once (inflate) and
      // deflate the classes it changes at level 9.
      measure(floor_job, [&] {
        for (size_t t = 0; t < trees.size(); ++t) {
          for (size_t i = 0; i < trees[t].size(); ++i) {
            Inflate(packed_entries[t][i], trees[t][i].bytes.size(), out);
            if (IsCanvasClass(trees[t][i])) Deflate(trees[t][i].bytes, out, 9);
          }
        }
      });
      measure(inflate_all, [&] {
        for (size_t t = 0; t < trees.size(); ++t) {
          for (size_t i = 0; i < trees[t].size(); ++i) Inflate(packed_entries[t][i], trees[t][i].bytes.size(), out);
        }
      });
    }
  }

  // Medians of wall and processor time for each way; processor time of the floor passes is that of
  // this thread.
  double t1 = Median(one), t2 = Median(two), tp = Median(pipeline);
  double c1 = Median(cpu[&one]), cp = Median(cpu[&pipeline]);
  double fa = Median(floor_all.wall), fj = Median(floor_job.wall);
  double fa_cpu = Median(floor_all.cpu), fj_cpu = Median(floor_job.cpu);
  // Prints median and best wall time, jars per second and MiB of jars per second from the median,
  // and the median processor time found under the same vector's address. For example, 40 jars
  // totalling 45 MiB in 9 s give 4.4 jars/s and 5.0 MiB/s.
  auto line = [&](const char* label, const std::vector<double>& times) {
    double t = Median(times);
    std::printf("  %-36s %6.2f s (best %5.2f) %5.1f jars/s %6.2f MiB/s  cpu %5.2f s\n", label, t, Best(times),
                jar_count / t, MiB(jar_bytes) / t, Median(cpu[&times]));
  };
  auto floor_line = [&](const char* label, const Pass& pass, const char* note) {
    std::printf("  %-36s %6.2f s (best %5.2f) %-27s cpu %5.2f s\n", label, Median(pass.wall), Best(pass.wall), note,
                Median(pass.cpu));
  };
  std::printf("wall-clock medians of %d runs on fresh copies (MiB/s of jars); cpu = user + system time:\n", runs);
  line("tallwick-cli -q --jobs 1", one);
  line("tallwick-cli -q --jobs 2", two);
  line("by hand: unzip -q, perl -pi, zip -9", pipeline);
  char note[64];
  std::snprintf(note, sizeof note, "(%.1f MiB, every entry)", MiB(content_bytes));
  floor_line("floor: zlib deflate -9, in memory", floor_all, note);
  std::snprintf(note, sizeof note, "(%.1f MiB deflated)", MiB(changed_input));
  floor_line("the job's own zlib work", floor_job, note);
  floor_line("zlib inflate of every entry", inflate_all, "");
  // Ratios of the level-9 sizes computed before timing to the raw sizes, for classes and for all
  // entries.
  std::printf("  (level 9 packs the classes to %.0f%%, every entry to %.0f%% of their size; the job stores\n"
              "   PNG images, zip -9 deflates them)\n",
              100.0 * class_packed / class_bytes, 100.0 * all_packed / content_bytes);

  // The speed-up two jobs can reach with this order of files, each taking the
  // next file when free, a file's cost taken as its jar size.
  double worker[2] = {0, 0};
  // Each jar in file order goes to the worker with less work so far, the first on a tie. Sizes 4,
  // 3, 3 end as 4 and 3 + 3, giving 10 / 6 ≈ 1.67.
  for (const fs::path& jar : jars) *std::min_element(worker, worker + 2) += static_cast<double>(fs::file_size(jar));
  double order_bound = (worker[0] + worker[1]) / std::max(worker[0], worker[1]);

  double b1 = Best(one), b2 = Best(two), bp = Best(pipeline);
  double c2 = Median(cpu[&two]);
  std::printf("\n%-44s %7s %7s %7s %9s  %s\n", "figure", "median", "best", "cpu", "target", "verdict (median)");
  // A ratio below 1 means tallwick-cli took less time than the way it is compared with. The
  // targets are at most 0.15 of the pipeline, at most twice the floor, and at least 1.7 times
  // faster with two jobs.
  std::printf("%-44s %6.2fx %6.2fx %6.2fx %9s  %s\n", "--jobs 1 / by-hand pipeline", t1 / tp, b1 / bp, c1 / cp,
              "<= 0.15x", Verdict(t1 / tp <= 0.15));
  std::printf("%-44s %6.2fx %6.2fx %6.2fx %9s  %s\n", "--jobs 1 / floor (every entry)", t1 / fa,
              b1 / Best(floor_all.wall), c1 / fa_cpu, "<= 2x", Verdict(t1 / fa <= 2.0));
  std::printf("%-44s %6.2fx %6.2fx %6.2fx %9s  %s\n", "--jobs 1 / the job's own zlib work", t1 / fj,
              b1 / Best(floor_job.wall), c1 / fj_cpu, "", "(for reading)");
  // cpu column: the speed-up two free cores would give, from the work each run did.
  std::printf("%-44s %6.2fx %6.2fx %6.2fx %9s  %s\n", "--jobs 2 speed-up over --jobs 1", t1 / t2, b1 / b2,
              2 * c1 / c2, ">= 1.7x", Verdict(t1 / t2 >= 1.7));
  std::printf("%-44s %6.2fx\n", "  most the file order allows (by jar size)", order_bound);
  std::printf("(cpu column of the speed-up: 2 x cpu(--jobs 1) / cpu(--jobs 2), what two idle cores would give\n"
              " if nothing but the processor limited the run)\n");
  std::printf("load average now: %s\n", LoadAverage().c_str());

  // 5. Bytes gained per jar, Nokia games apart.
  std::printf("\nbytes each jar gained (new size - old size, first --jobs 1 run):\n");
  // Gains are split with the same index rule the generator used, so each jar lands in the group
  // its suite was made for.
  std::vector<double> plain_gain, nokia_gain;
  size_t over_bound = 0, not_kept = 0, changed = 0, added = 0;
  int64_t worst_margin = INT64_MIN;
  for (size_t i = 0; i < jar_count; ++i) {
    (NokiaGame(i) ? nokia_gain : plain_gain).push_back(static_cast<double>(gained[i]));
    const auto& repack = repacks[i];
    // A positive margin means the jar grew by more than CompareRepack's allowance. worst_margin
    // keeps the largest margin, which stays negative when every jar grew less than its allowance.
    int64_t margin = gained[i] - static_cast<int64_t>(repack.allowance);
    worst_margin = std::max(worst_margin, margin);
    if (margin > 0) ++over_bound;
    not_kept += repack.not_kept.size();
    changed += repack.changed.size();
    added += repack.added.size();
  }
  // Skips an empty group. With 2 or 3 jars no index reaches 3, so no suite is a Nokia game.
  auto gain_line = [](const char* label, const std::vector<double>& values) {
    if (values.empty()) return;
    std::printf("  %-36s %3zu jars: median %7.0f B, max %7.0f B\n", label, values.size(), Median(values),
                *std::max_element(values.begin(), values.end()));
  };
  gain_line("games without the Nokia API", plain_gain);
  gain_line("games that use the Nokia API", nokia_gain);
  std::printf("  entries changed %zu, added %zu (folders and generated classes); unchanged entries not kept\n"
              "  byte for byte: %zu\n",
              changed, added, not_kept);
  std::printf("  bound: old size + records of added entries + growth of changed ones; worst jar %+lld B of it\n",
              static_cast<long long>(worst_margin));
  // 0 only when there is no Nokia game, which happens with fewer than 4 jars.
  double nokia_median = nokia_gain.empty() ? 0 : Median(nokia_gain);
  std::printf("\n%-44s %9s %9s  %s\n", "figure", "value", "target", "verdict");
  // Not met if any jar exceeded its bound or any unchanged entry was not kept byte for byte.
  std::printf("%-44s %7zu   %9s  %s\n", "jars larger than their bound", over_bound, "0",
              Verdict(over_bound == 0 && not_kept == 0));
  // The target for a Nokia game's median gain is 3,072 bytes.
  std::printf("%-44s %7.0f B %9s  %s\n", "median bytes gained by a Nokia game", nokia_median, "<= 3072 B",
              Verdict(nokia_median <= 3072));

  // 6. Peak memory.
  std::printf("\npeak memory (/usr/bin/time -v, maximum resident set size):\n");
  fs::path mem = work / "mem", report = work / "time.txt";
  fs::create_directories(mem);
  // Each peak run uses one job, with the same settings file, output file and report file.
  auto peak_of = [&](const std::vector<fs::path>& files) {
    return PeakKiB(cli_command(1, files) + " > " + Quote(output) + " 2>&1", report);
  };
  // Baseline: the program starting and printing its version, with no jar.
  long version = PeakKiB(Quote(cli) + " --version > /dev/null", report);
  std::printf("  %-52s %8ld KiB\n", "tallwick-cli --version (the program alone)", version);
  fs::path small_copy = mem / "small.jar", large_copy = mem / "large.jar";
  // Copies, so these runs patch their own files rather than the batch's originals.
  fs::copy_file(jars[smallest], small_copy);
  fs::copy_file(jars[largest], large_copy);
  char label[128];
  std::snprintf(label, sizeof label, "one small jar (%.0f KiB)", fs::file_size(small_copy) / 1024.0);
  std::printf("  %-52s %8ld KiB\n", label, peak_of({small_copy}));
  std::snprintf(label, sizeof label, "the largest jar (%.0f KiB)", fs::file_size(large_copy) / 1024.0);
  std::printf("  %-52s %8ld KiB\n", label, peak_of({large_copy}));
  std::snprintf(label, sizeof label, "the whole batch, --jobs 1 (%.1f MiB)", MiB(jar_bytes));
  // fresh_copy both makes the batch copies and returns their paths.
  std::printf("  %-52s %8ld KiB\n", label, peak_of(fresh_copy(mem / "batch")));
  // One big incompressible entry, and the same bytes as many small entries.
  std::mt19937 noise(kSeed + 1);
  // 20 MiB in 10 KiB pieces gives 2,048 entries, written into folders of 100 named 0 to 20.
  constexpr size_t kBig = 20 * 1024 * 1024, kSmall = 10 * 1024;
  // Filled from a generator with its own seed, so this data does not depend on how much of the
  // main generator the batch used.
  std::string bytes(kBig, '\0');
  for (char& c : bytes) c = static_cast<char>(noise());
  fs::path big_tree = mem / "big-tree", many_tree = mem / "many-tree";
  Write(big_tree / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n");
  Write(many_tree / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n");
  Write(big_tree / "data.bin", bytes);
  for (size_t i = 0; i < kBig / kSmall; ++i) {
    // Entry i holds the 10,240 bytes starting at i × 10,240, so both jars carry the same data.
    Write(many_tree / std::to_string(i / 100) / (std::to_string(i) + ".bin"), bytes.substr(i * kSmall, kSmall));
  }
  // Frees the 20 MiB buffer once both trees are on disk.
  bytes.clear();
  bytes.shrink_to_fit();
  fs::path big_jar = mem / "big-entry.jar", many_jar = mem / "many-entries.jar";
  // Level 1 is enough here, since the random bytes do not compress.
  Run("cd " + Quote(big_tree) + " && zip -1 -q -r -X " + Quote(big_jar) + " .");
  Run("cd " + Quote(many_tree) + " && zip -1 -q -r -X " + Quote(many_jar) + " .");
  std::printf("  %-52s %8ld KiB\n", "one 20 MiB incompressible entry", peak_of({big_jar}));
  std::snprintf(label, sizeof label, "%zu entries of 10 KiB, the same 20 MiB", kBig / kSmall);
  std::printf("  %-52s %8ld KiB\n", label, peak_of({many_jar}));
  std::printf("  target: peak memory bounded by the largest entry, not by the jar or the batch\n");

  std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
  // Setting TALLWICK_BENCH_KEEP to any value keeps the work folder with its sources, jars and
  // reports.
  if (std::getenv("TALLWICK_BENCH_KEEP") != nullptr) {
    std::printf("kept %s\n", work.c_str());
  } else {
    fs::remove_all(work);
  }
  return 0;
}

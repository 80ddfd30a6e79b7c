// Checks that the committed sample suites are what the end-to-end tests rely on: entry order,
// which classes name or extend the MIDP canvas, and manifests and JADs with the features the
// descriptor rules have to cope with.
#include <zip.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "midlet_fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tallwick::testing {
namespace {

// The slash-separated internal name of the MIDP canvas. Matching is a plain substring search over
// raw class bytes, so a class counts as a reference whether the name appears as its superclass, a
// field type or inside a method descriptor.
constexpr std::string_view kCanvasName = "javax/microedition/lcdui/Canvas";

// One jar entry with its fully inflated bytes, sized from the entry's stat.
struct Entry {
  std::string name;
  std::string data;
};

// Every entry of a jar, in directory order.
std::vector<Entry> ReadJar(const std::string& path) {
  // Opening is read-only, and a failure to open throws instead of returning an empty list, so a
  // missing fixture fails the calling test loudly.
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    throw std::runtime_error("cannot open " + path);
  }
  std::vector<Entry> entries;
  // Flag 0 counts entries as the archive stands. The index loop then keeps libzip's directory
  // order, which EntriesComeInPackingOrder checks.
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    // The buffer is sized from the stat before reading, so zip_fread fills it in place. A read
    // shorter than stat.size counts as a failure.
    Entry entry{stat.name, std::string(stat.size, '\0')};
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    if (file == nullptr ||
        zip_fread(file, entry.data.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      // zip_discard closes without writing anything back, so the fixture jar is left as it was, on
      // the error path too.
      zip_discard(archive);
      throw std::runtime_error("cannot read " + entry.name + " in " + path);
    }
    zip_fclose(file);
    entries.push_back(std::move(entry));
  }
  zip_discard(archive);
  return entries;
}

// Reads a big-endian 16-bit value, the byte order of class files. at() throws std::out_of_range on
// truncated data instead of reading past the end.
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b.at(at)) << 8) |
                               static_cast<uint8_t>(b.at(at + 1)));
}

// The internal name of a class file's superclass, read from its constant pool.
std::string SuperclassName(const std::string& b) {
  // Walks the constant pool, recording where each entry starts; index 0 stays unused because pool
  // indices start at 1. It then reads super_class four bytes past the pool end (after access_flags
  // and this_class) and follows it to its Class entry and on to the Utf8 name. Example: a pool
  // count of 20 means entries 1 to 19 are walked.
  uint16_t count = U16(b, 8);
  std::vector<size_t> offsets(count, 0);
  size_t at = 10;
  for (uint16_t i = 1; i < count; ++i) {
    offsets[i] = at;
    switch (static_cast<uint8_t>(b.at(at))) {
      case 1: at += 3 + U16(b, at + 1); break;                   // Utf8
      case 7: case 8: case 16: case 19: case 20: at += 3; break;  // Class, String, ...
      case 15: at += 4; break;                                    // MethodHandle
      case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: at += 5; break;
      // Long and Double take two pool indices. The extra ++i skips the unusable second slot, whose
      // offset stays 0.
      case 5: case 6: at += 9; ++i; break;                        // Long, Double: two slots
      // An unknown tag has no known length, so every later offset would be wrong; throwing stops
      // the walk there.
      default: throw std::runtime_error("bad constant pool tag");
    }
  }
  uint16_t super_class = U16(b, at + 4);
  // offsets.at(super_class) + 1 skips the Class tag to reach its name index. offsets.at then gives
  // the Utf8 entry, whose length sits at +1 and whose text starts at +3.
  size_t name_entry = offsets.at(U16(b, offsets.at(super_class) + 1));
  return b.substr(name_entry + 3, U16(b, name_entry + 1));
}

// Splits on LF and drops one trailing CR, so CR LF and LF files give the same lines. A last line
// without a break is still returned, and a final break adds no empty line: "a\n" gives just "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Main-section attribute values (continuation lines joined), as a phone reads them.
std::map<std::string, std::string> Attributes(const std::string& text) {
  std::map<std::string, std::string> attributes;
  std::string last;
  for (const std::string& line : Lines(text)) {
    // The first empty line ends the main section, so attributes in named sections after it are not
    // collected.
    if (line.empty()) break;
    // A line starting with a space continues the previous attribute, and only that one space is
    // dropped: "MIDlet-1: A" followed by " bc" gives "Abc".
    if (line[0] == ' ') {
      attributes[last] += line.substr(1);
      continue;
    }
    size_t colon = line.find(':');
    last = line.substr(0, colon);
    // The value starts after the colon and any spaces following it. A repeated name keeps the
    // later value.
    attributes[last] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return attributes;
}

// Expected figures for one committed suite. classes and canvas_refs are counts, and
// canvas_subclasses lists, in directory order, the entries whose direct superclass is the canvas.
struct Sample {
  const char* jar;
  const char* jad;  // empty: the suite has no descriptor
  int classes;
  int canvas_refs;
  std::vector<std::string> canvas_subclasses;
};

std::vector<Sample> Samples() {
  return {
      {kCanvasGameJar, kCanvasGameJad, kCanvasGameClasses, kCanvasGameCanvasRefs,
       {"samples/canvasgame/GameCanvas.class", "samples/canvasgame/SplashCanvas.class"}},
      {kNokiaGameJar, "", kNokiaGameClasses, kNokiaGameCanvasRefs, {}},
      {kPlainAppJar, kPlainAppJad, kPlainAppClasses, kPlainAppCanvasRefs, {}},
  };
}

// The directory entry and the manifest must come first, and the remaining names must be sorted
// byte-wise by std::string's operator<.
TEST(MidletFixturesTest, EntriesComeInPackingOrder) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.jar);
    std::vector<Entry> entries = ReadJar(sample.jar);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "META-INF/");
    EXPECT_EQ(entries[1].name, "META-INF/MANIFEST.MF");
    EXPECT_TRUE(std::is_sorted(entries.begin() + 2, entries.end(),
                               [](const Entry& a, const Entry& b) { return a.name < b.name; }));
  }
}

// refs counts every class whose bytes contain the canvas name, while subclasses needs it as the
// exact superclass. A class such as Layout.class can therefore raise refs without appearing in
// subclasses.
TEST(MidletFixturesTest, ClassesNamingAndExtendingTheCanvas) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.jar);
    int classes = 0;
    int refs = 0;
    std::vector<std::string> subclasses;
    for (const Entry& entry : ReadJar(sample.jar)) {
      if (!entry.name.ends_with(".class")) continue;
      ++classes;
      EXPECT_EQ(U16(entry.data, 6), 45) << entry.name;  // CLDC class files
      if (entry.data.find(kCanvasName) != std::string::npos) ++refs;
      if (SuperclassName(entry.data) == kCanvasName) subclasses.push_back(entry.name);
    }
    EXPECT_EQ(classes, sample.classes);
    EXPECT_EQ(refs, sample.canvas_refs);
    EXPECT_EQ(subclasses, sample.canvas_subclasses);
  }
}

// Layout.class extends Object yet names the canvas inside a method descriptor, giving a reference
// that is not a subclass.
TEST(MidletFixturesTest, CanvasHelperNamesTheCanvasOnlyInDescriptors) {
  for (const Entry& entry : ReadJar(kCanvasGameJar)) {
    if (entry.name != "samples/canvasgame/Layout.class") continue;
    EXPECT_EQ(SuperclassName(entry.data), "java/lang/Object");
    EXPECT_NE(entry.data.find("(Ljavax/microedition/lcdui/Canvas;II)I"), std::string::npos);
    return;
  }
  FAIL() << "Layout.class missing";
}

TEST(MidletFixturesTest, NokiaGameUsesTheNokiaApiWithoutCarryingIt) {
  bool uses_nokia = false;
  for (const Entry& entry : ReadJar(kNokiaGameJar)) {
    EXPECT_FALSE(entry.name.starts_with("com/")) << entry.name;
    if (entry.name == "Arena.class") {
      EXPECT_EQ(SuperclassName(entry.data), "com/nokia/mid/ui/FullCanvas");
      EXPECT_NE(entry.data.find("com/nokia/mid/ui/DirectGraphics"), std::string::npos);
    }
    if (entry.data.find("com/nokia/mid/sound/Sound") != std::string::npos) uses_nokia = true;
  }
  EXPECT_TRUE(uses_nokia);
  EXPECT_FALSE(std::filesystem::exists(std::string(kMidletFixturesDir) + "/nokiagame.jad"));
}

TEST(MidletFixturesTest, ManifestsCarryWhatTheDescriptorRulesHandle) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.jar);
    std::string manifest = ReadJar(sample.jar)[1].data;
    for (size_t at = manifest.find('\n'); at != std::string::npos; at = manifest.find('\n', at + 1)) {
      ASSERT_EQ(manifest[at - 1], '\r') << "bare LF at " << at;
    }
    EXPECT_NE(manifest.find("\r\n\r\nName: "), std::string::npos) << "section break";
    bool continuation = false, midxlet = false, notify = false;
    for (const std::string& line : Lines(manifest)) {
      EXPECT_LE(line.size(), 72u) << line;
      // A continuation must start with exactly one space followed by a non-space, so a line with
      // two leading spaces does not count.
      continuation |= line.size() > 1 && line[0] == ' ' && line[1] != ' ';
      midxlet |= line.starts_with("MIDxlet-");
      notify |= line.starts_with("MIDlet-Install-Notify: ");
    }
    EXPECT_TRUE(continuation);
    EXPECT_TRUE(midxlet);
    EXPECT_TRUE(notify);
    auto attributes = Attributes(manifest);
    for (const char* name : {"MIDlet-1", "MIDlet-Name", "MIDlet-Vendor", "MIDlet-Version",
                             "MicroEdition-Profile", "MicroEdition-Configuration"}) {
      EXPECT_TRUE(attributes.count(name)) << name;
    }
  }
}

TEST(MidletFixturesTest, DescriptorsHaveAStaleSizeAndMatchTheirManifest) {
  for (const Sample& sample : Samples()) {
    // jad is a C string, and an empty one means the suite is skipped here.
    if (*sample.jad == '\0') continue;
    SCOPED_TRACE(sample.jad);
    std::string jad = ReadFile(sample.jad);
    auto attributes = Attributes(jad);
    ASSERT_TRUE(attributes.count("MIDlet-Jar-Size"));
    // The declared size must differ from the jar's actual length on disk.
    EXPECT_NE(std::stoll(attributes["MIDlet-Jar-Size"]),
              static_cast<long long>(std::filesystem::file_size(sample.jar)));
    EXPECT_TRUE(attributes.count("MIDlet-Jar-URL"));
    EXPECT_TRUE(attributes.count("MIDlet-Install-Notify"));
    auto manifest = Attributes(ReadJar(sample.jar)[1].data);
    for (const char* name : {"MIDlet-Name", "MIDlet-Vendor", "MIDlet-Version", "MIDlet-1"}) {
      EXPECT_EQ(attributes[name], manifest[name]) << name;
    }
  }
  // One descriptor of each line-break kind; the CR LF one ends without a break.
  std::string lf = ReadFile(kCanvasGameJad);
  EXPECT_EQ(lf.find('\r'), std::string::npos);
  EXPECT_EQ(lf.back(), '\n');
  std::string crlf = ReadFile(kPlainAppJad);
  // The CR LF in front of MIDlet-Jar-Size shows that attribute is not on the first line and that
  // breaks there are CR LF.
  EXPECT_NE(crlf.find("\r\nMIDlet-Jar-Size: "), std::string::npos);
  EXPECT_NE(crlf.back(), '\n');
}

TEST(MidletFixturesTest, JvmCheckCommandRunsTheChecker) {
  if (!kJvmCheckAvailable) GTEST_SKIP() << "no Java or no MIDP stand-in";
  // Unpatched, the canvas reports the stand-in's screen and is not in full-screen mode.
  std::vector<std::string> command = JvmCheckCommand(kCanvasGameJar, kCanvasGameCanvas, 176, 208);
  std::string output;
  EXPECT_EQ(RunCommand(command, &output), 1) << output;
  EXPECT_NE(output.find("FAILED: full-screen mode is off, expected on"), std::string::npos)
      << output;

  // Appending keeps the jar, class and size arguments. The added flags state what the unpatched
  // canvas really is, so the same run now exits 0 and the output carries the requested width and
  // height.
  command.insert(command.end(), {"--expect-fullscreen", "off", "--expect-chain",
                                 "javax.microedition.lcdui.Canvas", "--paint"});
  output.clear();
  EXPECT_EQ(RunCommand(command, &output), 0) << output;
  EXPECT_NE(output.find("width: 176\nheight: 208\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace tallwick::testing

// Times the engine libraries against the unzip and zip command-line tools on two
// suite-sized archives built here: extract (vs. `unzip -q`) and pack at
// level 9 (vs. `zip -9 -q -r`). Prints milliseconds (median of several runs)
// and the ratio engine / tool; the target is a ratio of at most 1.2.
//
//   engines_bench [runs]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/engine_records.h"
#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;
using tallwick::EngineProperties;

int32_t Quiet(EngineCallbackRecord*) { return ENGINE_CALLBACK_CONTINUE; }

// Creates the parent folders first, because every suite path is nested (META-INF, p0 to p3, img);
// write errors are not checked.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Class-file-like bytes: names and opcodes that deflate about 3:1.
std::string ClassLike(size_t count, std::mt19937& rng) {
  // The table holds exactly 12 words, and the `rng() % 12` below depends on that count; adding or
  // removing a word means changing both.
  static const char* words[] = {"java/lang/Object", "javax/microedition/lcdui/Graphics", "paint",
                                "<init>", "Code", "StackMap", "getWidth", "()V", "(II)V",
                                "LineNumberTable", "drawImage", "setColor"};
  // Starts with the four-byte class-file magic, then alternates table words with short runs of
  // random bytes.
  std::string out = "\xCA\xFE\xBA\xBE";
  while (out.size() < count) {
    out += words[rng() % 12];
    // Each gap is 0 to 23 bytes, all below 64, so the alphabet stays small and deflate finds
    // repeats; the last word may overshoot, which the resize trims to exactly `count`.
    for (int i = rng() % 24; i > 0; --i) out.push_back(static_cast<char>(rng() % 64));
  }
  out.resize(count);
  return out;
}

// Uniform random bytes barely compress, so they stand in for image data that is already
// compressed.
std::string Random(size_t count, std::mt19937& rng) {
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// A suite's content: manifest, classes in packages, stored images.
void MakeSuite(const fs::path& root, size_t class_bytes, size_t image_bytes, unsigned seed) {
  std::mt19937 rng(seed);
  Write(root / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMIDlet-1: Game, /icon.png, a\r\n");
  // Adds files until the running total reaches `class_bytes`, so the last file can push the total
  // past it; with sizes from 2000 to 15999 bytes, the 380 KB suite gets about 43 classes.
  for (size_t done = 0, i = 0; done < class_bytes; ++i) {
    size_t size = 2000 + rng() % 14000;
    // The name is a letter plus the index, and the package comes from the index modulo 4; for
    // example, index 27 gives p3/b27.class.
    std::string name(1, static_cast<char>('a' + i % 26));
    name += std::to_string(i);
    name += ".class";
    std::string package = "p";
    package.push_back(static_cast<char>('0' + i % 4));
    Write(root / package / name, ClassLike(size, rng));
    done += size;
  }
  for (size_t done = 0, i = 0; done < image_bytes; ++i) {
    size_t size = 1000 + rng() % 30000;
    std::string name = "i";
    name += std::to_string(i);
    name += ".png";
    Write(root / "img" / name, Random(size, rng));
    done += size;
  }
}

// Takes the vector by value so the sort leaves the caller's copy untouched; with an even count it
// picks the upper middle, e.g. index 2 of 4.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of `work`, median of `runs`, with `prepare` run untimed before each.
double Time(int runs, const std::function<void()>& prepare, const std::function<bool()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // `prepare` runs before the clock starts, so clearing the output folder or the old archive is
    // not counted.
    prepare();
    auto start = std::chrono::steady_clock::now();
    // A failed run would give a meaningless time, so any failure ends the whole benchmark.
    if (!work()) {
      std::fprintf(stderr, "a timed step failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(times);
}

// Single quotes keep a temp path with spaces as one shell argument in the `std::system` command
// lines.
std::string Quote(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one run is needed for `Median`; a non-numeric argument makes `atoi` return 0, which
  // is raised to 1.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  fs::path bin = tallwick::platform::ProgramFolder();
  // RTLD_NOW resolves every symbol at load time, so a broken library fails here rather than in the
  // middle of a timing.
  void* unz = dlopen((bin / "UnzEngine.so").c_str(), RTLD_NOW);
  void* zip = dlopen((bin / "ZipEngine.so").c_str(), RTLD_NOW);
  if (unz == nullptr || zip == nullptr) {
    std::fprintf(stderr, "cannot load the engines: %s\n", dlerror());
    return 1;
  }
  auto unz_exec = reinterpret_cast<UnzEngineExecFn>(dlsym(unz, "UnzEngineExec"));
  auto zip_exec = reinterpret_cast<ZipEngineExecFn>(dlsym(zip, "ZipEngineExec"));

  // `mkdtemp` overwrites the XXXXXX in place, so afterwards `tmpl` names the folder it created.
  std::string tmpl = (fs::temp_directory_path() / "tallwick-bench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 1;
  fs::path work = tmpl;

  struct Suite {
    const char* label;
    size_t class_bytes;
    size_t image_bytes;
  } suites[] = {{"300 KB", 380 * 1024, 90 * 1024}, {"5 MB", 6 * 1024 * 1024, 1536 * 1024}};

  // Measures the cost of starting a shell through `std::system`, which every tool timing also
  // pays.
  double spawn = Time(runs, [] {}, [] { return std::system("true") == 0; });
  std::printf("process start (sh -c true): %.2f ms, included in the tool times\n", spawn);
  std::printf("%-8s %-8s %10s %10s %8s\n", "jar", "step", "engine ms", "tool ms", "ratio");
  for (const Suite& suite : suites) {
    fs::path tree = work / "tree", reference = work / "reference.jar";
    fs::remove_all(tree);
    // The fixed seed 42 makes the content of each suite the same from one run to the next.
    MakeSuite(tree, suite.class_bytes, suite.image_bytes, 42);
    fs::remove(reference);
    // The reference archive built by the zip tool is the input for both the engine extract and the
    // tool extract.
    std::system(("cd " + Quote(tree) + " && zip -9 -q -r " + Quote(reference) + " .").c_str());
    fs::path out = work / "out", packed = work / "packed.jar";

    EngineProperties extract;
    extract.extr_options = {tallwick::ExtrDirNames, tallwick::ExtrOverWrite};
    extract.zip_file_name = reference.string();
    extract.extr_base_dir = out.string();
    extract.fspec_args = {"*.*"};
    EngineProperties pack;
    pack.add_options = {tallwick::AddDirNames, tallwick::AddRecurseDirs};
    pack.root_dir = tree.string();
    pack.zip_file_name = packed.string();
    pack.fspec_args = {"*.*"};
    tallwick::EngineCallContext context{nullptr, nullptr, &Quiet, 178};

    // Every extract starts from an empty folder, and every pack starts with no archive present, so
    // no run updates an earlier result.
    auto fresh_out = [&] {
      fs::remove_all(out);
      fs::create_directories(out);
    };
    auto no_packed = [&] { fs::remove(packed); };
    double engine_extract = Time(runs, fresh_out, [&] {
      tallwick::UnzCommand command(extract, context);
      // The engine's return value counts as success only when it is greater than zero.
      return unz_exec(command.record()) > 0;
    });
    double tool_extract = Time(runs, fresh_out, [&] {
      return std::system(("unzip -q -o " + Quote(reference) + " -d " + Quote(out)).c_str()) == 0;
    });
    double engine_pack = Time(runs, no_packed, [&] {
      tallwick::ZipCommand command(pack, context);
      return zip_exec(command.record()) > 0;
    });
    // The size is read here, before the tool pack overwrites the same file.
    uintmax_t engine_size = fs::file_size(packed);
    double tool_pack = Time(runs, no_packed, [&] {
      return std::system(("cd " + Quote(tree) + " && zip -9 -q -r " + Quote(packed) + " .").c_str()) == 0;
    });
    uintmax_t tool_size = fs::file_size(packed);

    std::printf("%-8s (zip -9 makes %ju bytes, the engine %ju)\n", suite.label, tool_size, engine_size);
    std::printf("%-8s %-8s %10.2f %10.2f %8.2f\n", suite.label, "extract", engine_extract,
                tool_extract, engine_extract / tool_extract);
    std::printf("%-8s %-8s %10.2f %10.2f %8.2f\n", suite.label, "pack", engine_pack, tool_pack,
                engine_pack / tool_pack);
  }
  // Removes the whole temp folder, including the tree, the reference and both outputs, before
  // unloading the engines.
  fs::remove_all(work);
  dlclose(unz);
  dlclose(zip);
  return 0;
}

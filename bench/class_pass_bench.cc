// Throughput of the class pass (file search + canvas retarget, as the patch
// job runs it) beside the throughput of only reading the same files, both on
// a warm cache.
//
// usage: class_pass_bench [FOLDER [FILES]]
//   FOLDER  where the tree is built (default: a new folder in the temp folder)
//   FILES   number of class files (default 3000)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "patch/class_rewriter.h"
#include "store/file_search.h"
#include "tests/patch/class_builder.h"

namespace {

namespace fs = std::filesystem;
using tallwick::TFileFinder;
using tallwick::TFileInfo;
using tallwick::testing::ClassBuilder;

// A class-like file: a real header and constant pool of plausible size, then
// filler standing for fields, methods and attributes. One in `canvas_every`
// extends the MIDP canvas; as many again only mention it in a descriptor.
std::string MakeClass(std::mt19937& rng, int index, int canvas_every) {
  ClassBuilder b;
  const bool extends_canvas = index % canvas_every == 0;
  const bool mentions_canvas = index % canvas_every == 1;
  const uint16_t self = b.ClassNamed("game/C" + std::to_string(index));
  const uint16_t super = b.ClassNamed(extends_canvas ? "javax/microedition/lcdui/Canvas" : "java/lang/Object");
  b.Methodref(super, b.NameAndType("<init>", "()V"));
  if (mentions_canvas) b.Utf8("(Ljavax/microedition/lcdui/Canvas;)V");
  const int names = 20 + static_cast<int>(rng() % 150);
  for (int i = 0; i < names; ++i) {
    std::string name(4 + rng() % 24, 'a');
    for (char& c : name) c = static_cast<char>('a' + rng() % 26);
    const uint16_t n = b.Utf8(name);
    if (i % 3 == 0) b.Methodref(self, b.NameAndType(n, b.Utf8("(II)V")));
  }
  std::string filler(500 + rng() % 6000, '\0');
  for (char& c : filler) c = static_cast<char>(rng() & 0xFF);
  return b.Build(self, super, filler);
}

// Writes the tree: a few packages of class files and some other entries.
uint64_t BuildTree(const fs::path& root, int files) {
  fs::remove_all(root);
  std::mt19937 rng(2024);
  uint64_t bytes = 0;
  for (int i = 0; i < files; ++i) {
    const fs::path folder = root / ("pkg" + std::to_string(i % 12)) / ("sub" + std::to_string(i % 5));
    fs::create_directories(folder);
    const std::string data = MakeClass(rng, i, 20);
    std::string name = std::to_string(i);
    name.insert(0, 1, 'C');
    name.append(".class");
    std::ofstream(folder / name, std::ios::binary) << data;
    bytes += data.size();
  }
  std::ofstream(root / "icon.png", std::ios::binary) << std::string(3000, 'p');
  return bytes;
}

TFileFinder JobFinder(const fs::path& root) {
  TFileFinder finder;
  finder.SetSearchOptions({tallwick::okIncludeSubfolder, tallwick::okLookForReadOnlyFile, tallwick::okLookForHiddenFile,
                           tallwick::okLookForSystemFile, tallwick::okLookForArchiveFile, tallwick::okLookForAnyFile});
  finder.SetFileNames({"*.class"});
  finder.SetRootPath(root.string());
  return finder;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Walks and reads every class file whole; returns the bytes read.
uint64_t ReadOnlyPass(const fs::path& root) {
  uint64_t total = 0;
  std::string buffer(1 << 16, '\0');
  TFileFinder finder = JobFinder(root);
  finder.OnFileFound = [&](TFileFinder&, const TFileInfo& info) {
    const int fd = ::open((info.Path + info.Name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<uint64_t>(n);
    ::close(fd);
  };
  finder.Execute();
  return total;
}

int ClassPass(const fs::path& root) {
  int changed = 0;
  TFileFinder finder = JobFinder(root);
  finder.OnFileFound = [&](TFileFinder&, const TFileInfo& info) {
    if (tallwick::RetargetCanvasClass(info.Path + info.Name)) ++changed;
  };
  finder.Execute();
  return changed;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root;
  if (argc > 1) {
    root = fs::path(argv[1]) / "class-pass-bench";
  } else {
    std::string tmpl = (fs::temp_directory_path() / "tallwick-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return 1;
    root = fs::path(tmpl) / "tree";
  }
  const int files = argc > 2 ? std::atoi(argv[2]) : 3000;
  constexpr int kRounds = 5;

  double best_read = 1e9;
  double best_pass = 1e9;
  double best_repeat = 1e9;
  uint64_t bytes = 0;
  int changed = 0;
  int again = 0;
  for (int round = 0; round < kRounds; ++round) {
    bytes = BuildTree(root, files);
    ReadOnlyPass(root);  // warm the cache
    auto t0 = std::chrono::steady_clock::now();
    const uint64_t read = ReadOnlyPass(root);
    auto t1 = std::chrono::steady_clock::now();
    changed = ClassPass(root);
    auto t2 = std::chrono::steady_clock::now();
    if (read != bytes) std::fprintf(stderr, "read %llu of %llu bytes\n", (unsigned long long)read, (unsigned long long)bytes);
    // A pass over the tree just patched writes nothing.
    again = ClassPass(root);
    auto t3 = std::chrono::steady_clock::now();
    best_read = std::min(best_read, Seconds(t1 - t0));
    best_pass = std::min(best_pass, Seconds(t2 - t1));
    best_repeat = std::min(best_repeat, Seconds(t3 - t2));
  }
  const double repeat = best_repeat;

  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("class files: %d, %.1f MB, retargeted: %d (second pass: %d)\n", files, mb, changed, again);
  std::printf("read only:        %8.1f MB/s  (%.1f ms)\n", mb / best_read, best_read * 1e3);
  std::printf("class pass:       %8.1f MB/s  (%.1f ms)  %.2fx the read-only time\n", mb / best_pass,
              best_pass * 1e3, best_pass / best_read);
  std::printf("pass, no changes: %8.1f MB/s  (%.1f ms)  %.2fx the read-only time\n", mb / repeat, repeat * 1e3,
              repeat / best_read);
  fs::remove_all(argc > 1 ? root : root.parent_path());
  return 0;
}

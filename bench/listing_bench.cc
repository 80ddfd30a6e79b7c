// Times the directory reader's List on archives of many entries built in
// memory: the plain end record (up to 65,535 entries) and ZIP64 end records
// beyond. List reads every central header and, to find overlapping entries,
// every local header once. Prints milliseconds per listing (median).
//
//   listing_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/zip_dir_reader.h"
#include "tests/support/zip_writer.h"

namespace {

using tallwick::archive::MemoryZipSource;
using tallwick::archive::ZipBoxKind;
using tallwick::archive::ZipDirHost;
using tallwick::archive::ZipDirReader;

class QuietHost : public ZipDirHost {
 public:
  unsigned ShowMessageBox(ZipBoxKind, int, std::string_view, unsigned buttons) override { return buttons; }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("%10s %8s %12s %10s\n", "entries", "zip64", "bytes", "list ms");
  for (int count : {1000, 20000, 65535, 200000}) {
    std::vector<tallwick::testing::RawEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
      entries.push_back({.name = "pkg/sub/Class" + std::to_string(i) + ".class", .data = "0123456789abcdef"});
    }
    tallwick::testing::RawZip zip = tallwick::testing::LayOutZip(entries);
    const bool zip64 = count > 65535;
    if (zip64) tallwick::testing::AddZip64End(zip, true);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      QuietHost host;
      ZipDirReader reader(host, {.unattended = true});
      MemoryZipSource source(zip.bytes);
      auto start = std::chrono::steady_clock::now();
      int err = reader.List(source);
      auto end = std::chrono::steady_clock::now();
      if (err != 0 || reader.directory().entries.size() != static_cast<size_t>(count)) {
        std::fprintf(stderr, "listing %d entries failed: %d\n", count, err);
        return 1;
      }
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%10d %8s %12zu %10.2f\n", count, zip64 ? "yes" : "no", zip.bytes.size(), times[times.size() / 2]);
  }
  return 0;
}

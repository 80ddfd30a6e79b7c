// libFuzzer target for the zip directory reader: any bytes, listed with
// options taken from the first byte, must give one of the reader's own
// results and never a crash, a leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/zip_dir_reader.h"

namespace {

using tallwick::archive::CodePage;
using tallwick::archive::MemoryZipSource;
using tallwick::archive::ZipBoxKind;
using tallwick::archive::ZipDirHost;
using tallwick::archive::ZipDirOptions;
using tallwick::archive::ZipDirReader;

class FuzzHost : public ZipDirHost {
 public:
  explicit FuzzHost(int cancel_on_poll) : cancel_on_poll_(cancel_on_poll) {}
  unsigned ShowMessageBox(ZipBoxKind, int, std::string_view text, unsigned buttons) override {
    if (text.empty()) std::abort();
    return buttons;
  }
  bool CancelRequested() override { return ++polls_ == cancel_on_poll_; }
  void OnNewName(int position) override {
    if (position <= last_position_) std::abort();  // positions only grow
    last_position_ = position;
  }

 private:
  int cancel_on_poll_;
  int polls_ = 0;
  int last_position_ = 0;
};

bool IsListResult(int code) {
  switch (code) {
    case 0:
    case 10201:  // seek error / extra field short
    case 10203:  // structure warning
    case 10204:  // garbage warning
    case 11007:  // canceled
    case 11011:
    case 11013:
    case 11015:
    case 11017:
    case 11022:
    case 11036:
      return true;
    default:
      return false;  // 10202 or 10103 would mean an unexpected failure inside
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ZipDirOptions options;
  options.code_page = static_cast<CodePage>(mode % 3);
  options.use_dir_only_entries = (mode & 0x04) != 0;
  options.unattended = (mode & 0x08) != 0;
  options.verbose = (mode & 0x10) != 0;
  const int cancel_on_poll = (mode & 0x20) ? (mode >> 6) + 1 : -1;

  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzHost host(cancel_on_poll);
  ZipDirReader reader(host, options);
  MemoryZipSource source(bytes);
  const int code = reader.List(source);
  if (code != reader.err_code() || !IsListResult(code)) std::abort();
  const auto& dir = reader.directory();
  if (dir.logical_size < 0 ||
      (dir.physical_size != 0 && dir.physical_size != static_cast<int64_t>(size - 1))) {
    std::abort();
  }
  if (dir.entries.size() + static_cast<size_t>(dir.dir_only_count) > 0xFFFF) std::abort();
  for (const auto& entry : dir.entries) {
    if (entry.extra_data.size() != entry.extra_field_length) std::abort();
    if (entry.encrypted != ((entry.flags & 1) != 0)) std::abort();
  }
  return 0;
}

// Output shared by the workers of a run: each file's result, printed whole
// and in the order the files were given, the counts for the summary, the
// step lines of a verbose run and the progress bar.
#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_job.h"

namespace tallwick::cli {

enum class Status { kPatched, kUnchanged, kFailed, kDone };

// What one file gave: its lines for each stream.
struct FileResult {
  Status status = Status::kFailed;
  std::string out;
  std::string err;
};

// Output shared by the workers: results come out in the order the files were
// given, whole, under one lock; a progress bar on a terminal that each
// output clears and redraws.
class Reporter {
 public:
  Reporter(std::FILE* out, std::FILE* err, size_t total, bool bar)
      : out_(out), err_(err), total_(total), bar_(bar), parts_(total, 0), results_(total) {}

  // Keeps the result of file `index` and prints every result that is now
  // next in line.
  void Result(size_t index, FileResult result);

  void StepLine(const std::string& path, std::string_view text) {
    std::lock_guard lock(mutex_);
    ClearBar();
    std::fprintf(out_, "%s: %.*s\n", path.c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(out_);
    DrawBar();
  }

  void Progress(size_t index, int percent) {
    std::lock_guard lock(mutex_);
    parts_[index] = percent;
    DrawBar();
  }

  void Finish() {
    std::lock_guard lock(mutex_);
    ClearBar();
  }

  size_t patched() const { return patched_; }
  size_t unchanged() const { return unchanged_; }
  size_t failed() const { return failed_; }

 private:
  void DrawBar() {
    if (!bar_) return;
    long sum = 0;
    for (int p : parts_) sum += p;
    int width = 30;
    int filled = total_ == 0 ? width : static_cast<int>(sum * width / (100 * static_cast<long>(total_)));
    // Redraw only what a reader can see change.
    if (drawn_ && filled == last_filled_ && next_ == last_done_) return;
    last_filled_ = filled;
    last_done_ = next_;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(static_cast<size_t>(width), ' ');
    std::fprintf(err_, "\r[%s] %zu/%zu", bar.c_str(), next_, total_);
    std::fflush(err_);
    drawn_ = true;
  }
  void ClearBar() {
    if (!drawn_) return;
    std::fprintf(err_, "\r\033[K");
    drawn_ = false;
  }

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  size_t total_;
  bool bar_;
  bool drawn_ = false;
  int last_filled_ = -1;
  size_t last_done_ = 0;
  std::vector<int> parts_;
  std::vector<std::optional<FileResult>> results_;
  size_t next_ = 0;
  size_t patched_ = 0;
  size_t unchanged_ = 0;
  size_t failed_ = 0;
};

class ReporterConsole : public patch::Console {
 public:
  ReporterConsole(Reporter& reporter, const std::string& path) : reporter_(reporter), path_(path) {}
  void AppendLine(std::string_view line) override { reporter_.StepLine(path_, line); }

 private:
  Reporter& reporter_;
  const std::string& path_;
};

class ReporterGauge : public patch::Gauge {
 public:
  ReporterGauge(Reporter& reporter, const size_t& index) : reporter_(reporter), index_(index) {}
  void SetProgress(int percent) override { reporter_.Progress(index_, percent); }

 private:
  Reporter& reporter_;
  const size_t& index_;
};

}  // namespace tallwick::cli

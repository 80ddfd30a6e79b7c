/*
 * Stores each finished file's result and prints every result that has become next in line, so
 * output keeps the given order.
 */
#include "cli/reporter.h"

namespace tallwick::cli {

void Reporter::Result(size_t index, FileResult result) {
  std::lock_guard lock(mutex_);
  parts_[index] = 100;
  results_[index] = std::move(result);
  ClearBar();
  // Stops at the first gap: if file 2 finishes before file 1, its result waits here until file 1's
  // arrives.
  while (next_ < total_ && results_[next_]) {
    const FileResult& r = *results_[next_];
    if (!r.out.empty()) std::fputs(r.out.c_str(), out_);
    if (!r.err.empty()) std::fputs(r.err.c_str(), err_);
    switch (r.status) {
      case Status::kPatched:
        ++patched_;
        break;
      case Status::kUnchanged:
        ++unchanged_;
        break;
      case Status::kFailed:
        ++failed_;
        break;
      case Status::kDone:
        break;
    }
    results_[next_].reset();
    ++next_;
  }
  std::fflush(out_);
  std::fflush(err_);
  DrawBar();
}

}  // namespace tallwick::cli

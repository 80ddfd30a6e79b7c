/*
 * Keeps the batch window's list and gauge state and runs the patch job over the list through
 * BatchHost, which patches each file and redraws on every BatchChanged call. Each change to the
 * list bumps list_version_, so a view can tell when it must redraw. AddFiles, RemoveSelected and
 * ClearList do nothing while batch_running_ is set. Start works through the files one at a time
 * and pumps UI messages between them, so a Cancel click can set stop_requested_. Every way a run
 * ends goes through Reset.
 */
#include "app/batch_run.h"

#include "platform/file_system.h"

namespace tallwick::app {

using config::LangKey;
using platform::DialogResult;
using platform::MessageKind;

std::string_view FileNameOf(std::string_view path) {
  // With no slash the whole path is the name: "lib/a.jar" gives "a.jar", and "a.jar" stays
  // "a.jar".
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasJarExtension(std::string_view path) {
  std::string_view name = FileNameOf(path);
  // Only the file name is searched, so a dot in a folder name does not count: "x.tar.jar" passes,
  // "x.JAR" fails, and a name that is just ".jar" passes.
  size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && name.substr(dot) == ".jar";
}

std::string LiteralGaugeText(std::string_view text) {
  std::string result;
  for (char c : text) {
    result += c;
    // Gauge texts are formats, so a name such as "50%.jar" must become "50%%.jar" to show one
    // percent sign.
    if (c == '%') result += '%';
  }
  return result;
}

TBatchRun::TBatchRun(const config::TLangTexts& texts, platform::UserInterface& ui, BatchHost& host)
    : texts_(texts), ui_(ui), host_(host) {
  gauges_.file_text = texts.Get(LangKey::kBatchFile);
  // The percentage fills %d, and the doubled %% shows a literal percent sign after it.
  gauges_.batch_text = texts.Get(LangKey::kBatchBatch) + ": %d%%";
}

const std::string& TBatchRun::CancelCaption() const {
  return texts_.Get(batch_running_ ? LangKey::kGeneralStop : LangKey::kGeneralClose);
}

void TBatchRun::SetFileText(std::string text) {
  gauges_.file_text = std::move(text);
  host_.BatchChanged();
}

void TBatchRun::SetBatchText(std::string text) {
  gauges_.batch_text = std::move(text);
  host_.BatchChanged();
}

void TBatchRun::SetFileProgress(int percent) {
  gauges_.file_progress = percent;
  host_.BatchChanged();
}

void TBatchRun::AddFiles(const std::vector<std::string>& paths) {
  if (batch_running_) return;
  files_.insert(files_.end(), paths.begin(), paths.end());
  ++list_version_;
  host_.BatchChanged();
}

void TBatchRun::RemoveSelected(std::optional<int> selected) {
  if (batch_running_) return;
  // A missing index and an out-of-range index both count as nothing selected.
  if (!selected || *selected < 0 || *selected >= static_cast<int>(files_.size())) {
    ui_.ShowMessageBox({MessageKind::kError, "Error", texts_.Get(LangKey::kBatchNothingSelected),
                        {{DialogResult::kOk, "OK"}}});
    return;
  }
  files_.erase(files_.begin() + *selected);
  ++list_version_;
  host_.BatchChanged();
}

void TBatchRun::ClearList() {
  if (batch_running_) return;
  files_.clear();
  ++list_version_;
  host_.BatchChanged();
}

void TBatchRun::Start() {
  if (batch_running_ || files_.empty()) return;
  batch_running_ = true;
  stop_requested_ = false;
  // The run covers the lines present now; drops during the run only append.
  const std::vector<std::string> run_files = files_;
  const int count = static_cast<int>(run_files.size());
  gauges_.batch_max = count;
  host_.BatchChanged();
  for (int i = 0; i < count; ++i) {
    gauges_.file_text = LiteralGaugeText(FileNameOf(run_files[i]));
    host_.BatchChanged();
    try {
      host_.PatchArchive(run_files[i]);
    } catch (...) {
      // The window must not stay busy: back to idle, then the error is reported as usual.
      Reset(false);
      throw;
    }
    gauges_.batch_progress = i + 1;
    host_.BatchChanged();
    // Lets a Cancel click be handled here. The stop is checked only after a file is finished,
    // never in the middle of one.
    ui_.ProcessPendingMessages();
    if (stop_requested_) {
      Reset(false);
      return;
    }
  }
  Reset(true);
}

bool TBatchRun::Cancel() {
  // While idle, Cancel returns true and the window may close. During a run it only sets the flag
  // that Start reads.
  if (!batch_running_) return true;
  stop_requested_ = true;
  return false;
}

void TBatchRun::Drop(const std::vector<std::string>& paths, bool confirm_drop) {
  if (confirm_drop) {
    DialogResult answer = ui_.ShowMessageBox({MessageKind::kConfirmation, "Confirm",
                                              texts_.Get(LangKey::kBatchAcceptFiles),
                                              {{DialogResult::kYes, "&Yes"}, {DialogResult::kNo, "&No"}}});
    if (answer != DialogResult::kYes) return;
  }
  bool appended = false;
  for (const std::string& path : paths) {
    // Paths without the exact ".jar" extension, and paths where no file exists, are skipped
    // silently.
    if (!HasJarExtension(path) || !platform::FileExists(path)) continue;
    files_.push_back(path);
    ++list_version_;
    appended = true;
  }
  // One redraw covers all the appended paths, and there is none when nothing qualified.
  if (appended) host_.BatchChanged();
}

void TBatchRun::Reset(bool with_box) {
  gauges_.file_text = texts_.Get(LangKey::kBatchFile);
  gauges_.file_progress = 0;
  gauges_.batch_progress = 0;
  gauges_.batch_max = 100;
  host_.BatchChanged();
  if (with_box) {
    ui_.ShowMessageBox({MessageKind::kInformation, "Information", texts_.Get(LangKey::kBatchProcessingFinished),
                        {{DialogResult::kOk, "OK"}}});
  }
  // The list is emptied however the run ended: finished, stopped or by an exception.
  files_.clear();
  ++list_version_;
  batch_running_ = false;
  stop_requested_ = false;
  host_.BatchChanged();
}

}  // namespace tallwick::app

// What the batch window knows and does, without its widgets: the list of
// paths, the two run flags, the values of both gauges, the run over the list,
// the stop between files and the drop rules. The window shows this state and
// forwards its clicks and drops here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/lang_texts.h"
#include "platform/user_interface.h"

namespace tallwick::app {

// What the two gauges show. A text is the gauge's format, with the percentage
// done as its one integer argument.
struct BatchGauges {
  std::string file_text;
  int file_progress = 0;
  std::string batch_text;
  int batch_max = 100;
  int batch_progress = 0;

  friend bool operator==(const BatchGauges&, const BatchGauges&) = default;
};

// The window side of a run.
class BatchHost {
 public:
  virtual ~BatchHost() = default;
  // Patches one archive in batch mode; may raise.
  virtual bool PatchArchive(const std::string& path) = 0;
  // The state changed; the window shows it before this returns.
  virtual void BatchChanged() = 0;
};

// The part of a path after its last "/" (the name the file gauge shows).
std::string_view FileNameOf(std::string_view path);

// The extension rule of a drop: the file name's part from its last dot is
// exactly ".jar", letter case included.
bool HasJarExtension(std::string_view path);

// A file name as a gauge format that shows it unchanged: "%" doubled.
std::string LiteralGaugeText(std::string_view text);

class TBatchRun {
 public:
  TBatchRun(const config::TLangTexts& texts, platform::UserInterface& ui, BatchHost& host);
  TBatchRun(const TBatchRun&) = delete;
  TBatchRun& operator=(const TBatchRun&) = delete;

  bool BatchRunning() const { return batch_running_; }
  bool StopRequested() const { return stop_requested_; }
  const std::vector<std::string>& Files() const { return files_; }
  // Grows with every change of the list, so a view redraws it only then.
  uint64_t ListVersion() const { return list_version_; }
  const BatchGauges& Gauges() const { return gauges_; }
  // btnCancel's caption: General.Stop during a run, General.Close otherwise.
  const std::string& CancelCaption() const;

  // Captions pushed by the language: gFile's idle text and gBatch's format.
  void SetFileText(std::string text);
  void SetBatchText(std::string text);
  // gFile's progress, moved by the patch job while it works (0..100).
  void SetFileProgress(int percent);

  // btnAdd after the open dialog: appends in the given order; nothing while
  // a run is under way.
  void AddFiles(const std::vector<std::string>& paths);
  // btnDel: removes line `selected`; with none selected, the NothingSelected
  // error box. Nothing while a run is under way.
  void RemoveSelected(std::optional<int> selected);
  // btnClear: empties the list; nothing while a run is under way.
  void ClearList();
  // btnStart: patches every line present now, in order, pumping messages
  // after each file and stopping between files when asked. A job that raises
  // ends the run: the window is reset (without the box) and the error goes on.
  void Start();
  // btnCancel: during a run asks for a stop and returns false; otherwise
  // returns true, the window closes.
  bool Cancel();
  // Files dropped on the window: with `confirm_drop` one question first; then
  // every path that names an existing file with the ".jar" extension is
  // appended, whether or not a run is under way.
  void Drop(const std::vector<std::string>& paths, bool confirm_drop);

 private:
  // Back to idle: gauges at 0, optionally the finished box, list emptied,
  // flags cleared.
  void Reset(bool with_box);

  const config::TLangTexts& texts_;
  platform::UserInterface& ui_;
  BatchHost& host_;
  std::vector<std::string> files_;
  uint64_t list_version_ = 0;
  BatchGauges gauges_;
  bool batch_running_ = false;
  bool stop_requested_ = false;
};

}  // namespace tallwick::app

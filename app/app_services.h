// What the windows ask of the desktop around them, behind small interfaces so
// that tests answer instead of a person: message boxes (the core's
// UserInterface), file dialogs, and the main window as the one place that
// runs patch jobs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_job.h"
#include "platform/user_interface.h"

namespace tallwick::app {

struct FileFilter {
  std::string name;     // "Jar files"
  std::string pattern;  // "*.jar"
  // Also lists every file the user may execute: on this platform programs
  // rarely carry an extension.
  bool executables = false;
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
  bool multiple = false;
  // Where the dialog opens; empty: the dialog's choice. A path that is not a
  // folder opens its parent folder with that name proposed.
  std::filesystem::path folder;
  // A file the user may not write is not accepted (the job rewrites it).
  bool refuse_read_only = false;
};

// The open-file dialog.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen files' full paths; empty when the user cancelled.
  virtual std::vector<std::string> OpenFiles(const OpenFileRequest& request) = 0;
};

// The main window runs every patch job, one at a time; the batch window asks
// it for each file.
class JobHost {
 public:
  virtual ~JobHost() = default;
  // PatchArchive(jar, not interactive) with `gauge` as the per-file gauge.
  // Raises what the job raises.
  virtual bool RunBatchJob(const std::filesystem::path& jar, patch::Gauge& gauge) = 0;
  // A job is under way: new jobs, drops and closing wait.
  virtual bool JobRunning() const = 0;
  // Marks a run of several jobs (a batch) as under way, so the main window
  // refuses its own work in between the files.
  virtual void SetBatchRunning(bool running) = 0;
};

// Everything a window needs from outside; owned by the program's start.
struct AppServices {
  platform::UserInterface& ui;
  FileDialogs& file_dialogs;
};

// Box helpers with the kinds, titles and buttons every window uses.
platform::DialogResult ShowError(platform::UserInterface& ui, const std::string& text);
platform::DialogResult ShowInformation(platform::UserInterface& ui, const std::string& text);
// True when the user answered Yes.
bool Confirm(platform::UserInterface& ui, const std::string& text);

}  // namespace tallwick::app

namespace tallwick::app {

// The general error report's text: the message, with a full stop appended
// when its last character sorts after "." (letters and digits get one, "!"
// does not).
std::string ErrorReportText(std::string_view message);
// Shows the general error report: an error box titled with the application's
// title. The program goes on.
void ReportError(platform::UserInterface& ui, std::string_view message);

}  // namespace tallwick::app

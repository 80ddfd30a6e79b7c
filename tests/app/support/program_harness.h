// The whole program in one test: the five windows over a scratch program
// folder, with recorded message boxes and a scripted open-file dialog.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/app/support/fake_dialogs.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace tallwick::testing {

// Engine loads that answer as told and record every call.
class FakeEngines : public app::EngineControl {
 public:
  int LoadUnzipEngine(bool) override { return Record("LoadUnzipEngine", unzip_version); }
  int LoadZipEngine(bool) override { return Record("LoadZipEngine", zip_version); }
  void UnloadUnzipEngine() override { Record("UnloadUnzipEngine", 0); }
  void UnloadZipEngine() override { Record("UnloadZipEngine", 0); }

  int unzip_version = 178;
  int zip_version = 178;
  std::vector<std::string> calls;

 private:
  int Record(const char* call, int result) {
    calls.push_back(call);
    return result;
  }
};

struct ProgramHarness {
  // `settings`: the settings file's contents; the default keeps the built-in
  // texts whatever the locale. `engines`: null for the real engine loads.
  explicit ProgramHarness(const std::string& settings = "[Tallwick]\nLangFile=\n", app::EngineControl* engines = nullptr) {
    paths.program_folder = dir.path();
    paths.settings_file = dir / "tallwick.ini";
    paths.scratch_root = dir / "temp";
    paths.language_folders = {dir / "lang"};
    paths.english_lng = dir / "lang" / "english.lng";
    WriteFile(paths.english_lng, ReadFile(std::filesystem::path(TALLWICK_SOURCE_DIR) / "resources/english.lng"));
    if (!settings.empty()) WriteFile(paths.settings_file, settings);
    program = std::make_unique<app::Program>(paths, services, engines);
  }

  app::Tfrm& frm() { return program->frm(); }

  TempDir dir;
  RecordingUi ui;
  FakeFileDialogs dialogs;
  app::AppServices services{ui, dialogs};
  app::ProgramPaths paths;
  std::unique_ptr<app::Program> program;
};

// Runs `action` on the modal window that the next call opens, as a person
// would once it is up.
inline void WhenModal(std::function<void(QWidget&)> action) {
  auto* timer = new QTimer(qApp);  // the application releases it at the latest
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !timer->isActive()) return;
    timer->stop();
    timer->deleteLater();
    action(*modal);
  });
  timer->start();
}

}  // namespace tallwick::testing

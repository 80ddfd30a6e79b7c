// What the batch window itself costs per file: a run over N listed paths
// with a job that only moves the per-file gauge as a real job does (21
// steps), offscreen. Prints the wall time per file for a few list sizes, so
// the window's share stays visible next to the job's own time.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frm_batch.h"

namespace {

using namespace tallwick;

class NullUi : public platform::UserInterface {
 public:
  platform::DialogResult ShowMessageBox(const platform::MessageBoxRequest&) override {
    return platform::DialogResult::kOk;
  }
  platform::PasswordAnswer AskPassword(const platform::PasswordRequest&) override { return {}; }
  void ProcessPendingMessages() override { QCoreApplication::processEvents(); }
  void SetBusyCursor(bool) override {}
};

class ListDialogs : public app::FileDialogs {
 public:
  std::vector<std::string> OpenFiles(const app::OpenFileRequest&) override { return files; }
  std::vector<std::string> files;
};

class GaugeOnlyJobs : public app::JobHost {
 public:
  bool RunBatchJob(const std::filesystem::path&, patch::Gauge& gauge) override {
    for (int percent = 0; percent <= 100; percent += 5) gauge.SetProgress(percent);
    return true;
  }
  bool JobRunning() const override { return false; }
  void SetBatchRunning(bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  config::TAppSettings settings;
  config::TLangTexts texts;
  NullUi ui;
  ListDialogs dialogs;
  app::AppServices services{ui, dialogs};
  GaugeOnlyJobs jobs;
  app::TfrmBatch window(settings, texts, jobs, services);
  window.show();
  std::printf("%8s %12s %14s\n", "files", "run ms", "us per file");
  for (int count : {100, 1000, 5000}) {
    dialogs.files.clear();
    for (int i = 0; i < count; ++i) dialogs.files.push_back("/home/user/games/game" + std::to_string(i) + ".jar");
    window.btnAddClick();
    const auto start = std::chrono::steady_clock::now();
    window.btnStartClick();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%8d %12.1f %14.1f\n", count, ms, ms * 1000 / count);
  }
  return 0;
}

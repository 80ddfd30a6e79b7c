// Shows the options, batch and about windows on the display the environment
// names and saves what the screen shows of each as a PNG in the folder given
// as the first argument: options.png, batch.png (half way through a run of
// eight files), about.png.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/frm_about.h"
#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "tests/app/support/fake_dialogs.h"
#include "tests/support/recording_ui.h"

namespace {

using namespace tallwick;

bool Save(QWidget& window, const std::filesystem::path& file) {
  window.raise();
  window.activateWindow();
  QTest::qWait(700);  // shown, faded in and painted
  const QRect frame = window.geometry();
  const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (!shot.save(QString::fromStdString(file.string()))) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
  }
  std::printf("%s\n", file.string().c_str());
  return true;
}

// Moves the per-file gauge to 45% and takes the picture during file 4 of 8.
class ShotJobs : public app::JobHost {
 public:
  explicit ShotJobs(std::function<void()> shot) : shot_(std::move(shot)) {}
  bool RunBatchJob(const std::filesystem::path&, patch::Gauge& gauge) override {
    ++count_;
    for (int percent = 0; percent <= 100; percent += 5) {
      gauge.SetProgress(percent);
      if (count_ == 4 && percent == 45) shot_();
    }
    return true;
  }
  bool JobRunning() const override { return false; }
  void SetBatchRunning(bool) override {}

 private:
  std::function<void()> shot_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screens <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  QApplication application(argc, argv);
  config::TAppSettings settings;
  settings.Backup = true;
  settings.ConfirmDrop = false;
  config::TLangTexts texts;
  testing::RecordingUi ui;
  testing::FakeFileDialogs file_dialogs;
  app::AppServices services{ui, file_dialogs};
  bool ok = true;

  app::TfrmOptions options(settings, texts, services);
  options.CopyIn();
  options.show();
  ok = Save(options, folder / "options.png") && ok;
  options.hide();

  app::TfrmBatch* batch_window = nullptr;
  ShotJobs jobs([&] { ok = Save(*batch_window, folder / "batch.png") && ok; });
  app::TfrmBatch batch(settings, texts, jobs, services);
  batch_window = &batch;
  std::vector<std::string> games;
  for (const char* name : {"bomber", "kalah", "truco", "tetris", "caltrain", "chess", "snake", "racer"}) {
    games.push_back("/home/user/games/" + std::string(name) + ".jar");
  }
  file_dialogs.answers.push_back(games);
  batch.show();
  QTest::qWait(200);
  batch.btnAddClick();
  batch.btnStartClick();
  batch.hide();

  app::TfrmAbout about(services);
  about.show();
  ok = Save(about, folder / "about.png") && ok;
  return ok ? 0 : 1;
}

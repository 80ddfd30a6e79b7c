// The dialogs inside the whole program: opened from the main window, over
// its settings, and a batch of real suites patched through its job with the
// real engines.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "app/frm_about.h"
#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "tests/app/support/program_harness.h"
#include "tests/support/zip_files.h"

namespace tallwick::app {
namespace {

namespace fs = std::filesystem;

// The sample suite is a .jar and its .jad descriptor that share this stem in the test corpus of
// the source tree.
const fs::path kSampleGame = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus/tetris-n3410/Tetris_N3410";

// Copies both sample files into the folder under fixed names, so each test patches its own copy
// and the corpus stays untouched, and returns the path of the jar copy. copy_file without options
// throws if the target already exists, so each folder can be used only once.
fs::path CopySampleGame(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(kSampleGame.string() + ".jar", folder / "game.jar");
  fs::copy_file(kSampleGame.string() + ".jad", folder / "game.jad");
  return folder / "game.jar";
}

// Clicks the centre of the control with the left button, as a user would, so the click reaches the
// same handler as a real one.
void Click(const BuiltWindow& controls, const char* name) {
  QWidget& button = controls.Get(name);
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
}

// A suite counts as patched when its archive holds this class entry. Only the zip entry list is
// read, not the class itself.
bool HasFullScreenCanvas(const fs::path& jar) {
  return testing::FindZipEntry(testing::ReadZipEntries(jar.string()), "com/vavivevad/fullscreen/FullCn.class") !=
         nullptr;
}

TEST(BatchProgramTest, RunPatchesEveryListedSuiteAndWritesNoConsoleLines) {
  testing::ProgramHarness h;
  h.program->Show();
  testing::TempDir games;
  const fs::path first = CopySampleGame(games / "a");
  const fs::path second = CopySampleGame(games / "b");
  const fs::path broken = games / "broken.jar";
  testing::WriteFile(broken, "not a zip archive");
  // The file dialog answers with four paths: two good copies, a file that is not a zip, and the
  // first copy again. The list must keep all four, including the duplicate.
  h.dialogs.answers.push_back({first.string(), broken.string(), second.string(), first.string()});
  // Taken before the run, so the last checks can show that the batch wrote nothing to the console
  // of the main window.
  const std::string console_before = h.frm().Console().toPlainText().toStdString();

  TfrmBatch& batch = h.program->frmBatch();
  bool shown = false;
  // The callback runs once the next window goes modal. The whole batch session therefore happens
  // inside the modal loop that the btnBatch click below starts, and the click returns only after
  // btnCancel closes the dialog.
  testing::WhenModal([&](QWidget& modal) {
    shown = &modal == &batch;
    Click(batch.Controls(), "btnAdd");
    EXPECT_EQ(batch.Controls().As<QListWidget>("lbFiles").count(), 4);
    Click(batch.Controls(), "btnStart");
    // A finished run empties the list.
    EXPECT_EQ(batch.Controls().As<QListWidget>("lbFiles").count(), 0);
    Click(batch.Controls(), "btnCancel");
  });
  QTest::mouseClick(&h.frm().Controls().Get("btnBatch"), Qt::LeftButton);

  EXPECT_TRUE(shown);
  EXPECT_FALSE(batch.isVisible());
  EXPECT_TRUE(HasFullScreenCanvas(first));
  EXPECT_TRUE(HasFullScreenCanvas(second));
  EXPECT_EQ(testing::ReadFile(broken), "not a zip archive");  // put back; the run went on
  ASSERT_FALSE(h.ui.boxes.empty());
  // The last message box raised is the completion notice, not an error about the broken file.
  EXPECT_EQ(h.ui.boxes.back().text, "Обработка завершена!");
  EXPECT_EQ(h.frm().Console().toPlainText().toStdString(), console_before);
  EXPECT_FALSE(h.frm().JobRunning());
}

}  // namespace
}  // namespace tallwick::app

namespace tallwick::app {
namespace {

TEST(OptionsProgramTest, OkChangesTheSettingsAtOnceAndTheFileOnlyOnClose) {
  // The settings file asks for ResW=300, but both the dialog field and the settings hold 255, so
  // the loaded value reaches them capped at 255.
  testing::ProgramHarness h("[Tallwick]\nLangFile=\nBackup=0\nResW=300\n");
  h.program->Show();
  const std::string file_before = testing::ReadFile(h.paths.settings_file);
  TfrmOptions& options = h.program->frmOptions();
  testing::WhenModal([&](QWidget& modal) {
    EXPECT_EQ(&modal, &options);
    EXPECT_EQ(ControlText(options.Controls().Get("edResW")), "255");
    Click(options.Controls(), "cbBackup");
    Click(options.Controls(), "btnOk");
  });
  QTest::mouseClick(&h.frm().Controls().Get("btnOptions"), Qt::LeftButton);
  EXPECT_FALSE(options.isVisible());
  EXPECT_TRUE(h.frm().Settings().Backup);
  EXPECT_EQ(h.frm().Settings().ResW, 255);
  // The file is compared byte for byte with its content before the dialog. OK changed Backup and
  // ResW in memory and left the file as it was.
  EXPECT_EQ(testing::ReadFile(h.paths.settings_file), file_before);
}

TEST(AboutProgramTest, AboutButtonShowsTheDialogUntilOk) {
  testing::ProgramHarness h;
  h.program->Show();
  TfrmAbout& about = h.program->frmAbout();
  bool shown = false;
  testing::WhenModal([&](QWidget& modal) {
    shown = &modal == &about;
    Click(about.Controls(), "btnOk");
  });
  // The callback clicks btnOk inside the dialog's modal loop. The click on btnAbout therefore
  // returns only after the dialog has closed.
  QTest::mouseClick(&h.frm().Controls().Get("btnAbout"), Qt::LeftButton);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace tallwick::app

/*
 * Tests the language dialog. It covers how Fill lists the .lng files of its folders, the label
 * naming the current language, the cap of 64 files, and OK with nothing chosen. Through a whole
 * program harness it also checks that a choice sets LangFile and recaptions the main, batch and
 * options windows. The helpers read the rows as shown, click a row's rectangle in the list
 * viewport, and click a button found by object name. The program tests run their choices inside
 * WhenModal, so each click on btnLang returns only after the dialog has closed.
 */
#include "config/frm_lang.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <set>

#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "tests/app/support/program_harness.h"

namespace tallwick::config {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Items(const TfrmLang& dialog) {
  std::vector<std::string> items;
  const auto& list = dialog.Controls().As<QListWidget>("lbLang");
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i)->text().toStdString());
  return items;
}

void ChooseRow(TfrmLang& dialog, int row) {
  auto& list = dialog.Controls().As<QListWidget>("lbLang");
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

void ClickButton(QWidget& window, const char* name) {
  QTest::mouseClick(window.findChild<QWidget*>(name), Qt::LeftButton);
}

// Row 0 is <Default>, with an empty path. Each folder's files follow in the order the folders are
// given, and order within a folder is left unchecked. Only files directly inside a folder whose
// extension is .lng are listed, including one named just ".lng". The file in the subfolder and
// notes.txt are not listed.
TEST(TfrmLangTest, ListsTheLanguageFilesOfEachFolderInSearchOrder) {
  TempDir dir;
  WriteFile(dir / "program/english.lng", "[Tallwick Language File]\nName=English\n");
  WriteFile(dir / "program/russian.lng", "[Main]\nExit=Выход\n");
  WriteFile(dir / "program/.lng", "");
  WriteFile(dir / "program/notes.txt", "");
  WriteFile(dir / "program/sub/deep.lng", "");
  WriteFile(dir / "share/german.lng", "");
  RecordingUi ui;
  TfrmLang dialog({dir / "program", dir / "share"}, ui);
  dialog.Fill("");

  const std::vector<std::string> items = Items(dialog);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "<Default>");
  EXPECT_EQ(dialog.Paths()[0], "");
  std::set<std::string> from_program;
  for (size_t i = 1; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    // Each row shows LanguageDisplayName of the path at the same index.
    EXPECT_EQ(items[i], LanguageDisplayName(dialog.Paths()[i]));
    if (i < 4) from_program.insert(fs::path(dialog.Paths()[i]).filename().string());
  }
  EXPECT_EQ(from_program, (std::set<std::string>{"english.lng", "russian.lng", ".lng"}));
  EXPECT_EQ(dialog.Paths()[4], (dir / "share/german.lng").string());
  // Slots past the last file hold empty paths.
  EXPECT_EQ(dialog.Paths()[5], "");
  // Fill("") selects no row, although the label shows <Default>.
  EXPECT_EQ(dialog.Controls().As<QListWidget>("lbLang").selectedItems().size(), 0);
}

TEST(TfrmLangTest, ShowsTheCurrentLanguage) {
  TempDir dir;
  WriteFile(dir / "english.lng", "[Tallwick Language File]\nName=English\n");
  const std::pair<std::string, std::string> cases[] = {
      {"", "<Default>"},
      {(dir / "english.lng").string(), "English"},
      {(dir / "german.lng").string(), "german"},  // deleted since it was chosen
  };
  RecordingUi ui;
  TfrmLang dialog({dir.path()}, ui);
  // The label shows <Default> for an empty path and the Name= value for english.lng. For a file
  // that no longer exists it shows the bare stem, german.
  for (const auto& [lang_file, shown] : cases) {
    SCOPED_TRACE(lang_file);
    dialog.Fill(lang_file);
    EXPECT_EQ(dialog.Controls().As<QLabel>("lblCurLang").text().toStdString(), shown);
  }
}

TEST(TfrmLangTest, KeepsTheFirst64Files) {
  TempDir dir;
  for (int i = 0; i < 70; ++i) WriteFile(dir / ("l" + std::to_string(i) + ".lng"), "");
  RecordingUi ui;
  TfrmLang dialog({dir.path()}, ui);
  dialog.Fill("");
  // Seventy files give 64 listed plus the <Default> row, so 65 rows. Every slot after slot 0 holds
  // a path.
  EXPECT_EQ(Items(dialog).size(), 65u);
  for (size_t i = 1; i < kLangPathCount; ++i) EXPECT_FALSE(dialog.Paths()[i].empty()) << i;
}

TEST(TfrmLangTest, OkWithoutASelectionKeepsTheDialogOpen) {
  TempDir dir;
  WriteFile(dir / "english.lng", "[Tallwick Language File]\nName=English\n");
  RecordingUi ui;
  TfrmLang dialog({dir.path()}, ui);
  bool accepted = false;
  testing::WhenModal([&](QWidget& modal) {
    // The first OK, with no row chosen, raises an error box and leaves the dialog open. After row
    // 1 is chosen, OK accepts.
    ClickButton(modal, "btnOk");
    EXPECT_TRUE(modal.isVisible());
    ChooseRow(dialog, 1);
    ClickButton(modal, "btnOk");
  });
  // ShowModal returns true when the dialog is accepted, and SelectedPath then gives the chosen
  // file.
  accepted = dialog.ShowModal("");
  EXPECT_TRUE(accepted);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, platform::MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].title, "Error");
  EXPECT_EQ(ui.boxes[0].text, "Nothing selected!");
  EXPECT_EQ(dialog.SelectedPath(), (dir / "english.lng").string());
}

// Captions of every window that ApplyLanguage reaches.
std::string CaptionsOf(testing::ProgramHarness& h) {
  // The captions of the six main buttons and the titles of the batch and options windows are
  // joined with |, so one comparison covers all three windows.
  std::string captions;
  for (const char* name : {"btnJar", "btnBatch", "btnOptions", "btnLang", "btnAbout", "btnExit"}) {
    captions += app::ControlText(h.frm().Controls().Get(name)) + "|";
  }
  captions += h.program->frmBatch().windowTitle().toStdString() + "|";
  captions += h.program->frmOptions().windowTitle().toStdString();
  return captions;
}

TEST(TfrmLangTest, ChoiceSetsLangFileAndCaptionsInEveryWindow) {
  ProgramHarness h;
  h.program->Show();
  const std::string english = h.paths.english_lng.string();
  const std::string kRussian =
      "Исправить Jar...|Пакетная обработка|Настройки|Language|О программе|Выход|Пакетная обработка|Параметры";
  const std::string kEnglish = "Patch Jar...|Batch processing|Options|Language|About|Exit|Batch processing|Options";
  EXPECT_EQ(CaptionsOf(h), kRussian);
  struct Step {
    const char* name;
    const char* choose;  // the display name to choose; null: cancel
    std::string lang_file;
    std::string captions;
  };
  // The steps share one program and run in order. Cancel keeps English from the step before it,
  // and choosing <Default> sets LangFile to empty and restores the built-in captions.
  const Step steps[] = {
      {"choose English", "English", english, kEnglish},
      {"cancel keeps it", nullptr, english, kEnglish},
      {"choose the built-in texts", "<Default>", "", kRussian},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::string shown;
    testing::WhenModal([&](QWidget& modal) {
      auto& dialog = h.program->frmLang();
      shown = dialog.Controls().As<QLabel>("lblCurLang").text().toStdString();
      if (step.choose == nullptr) {
        ClickButton(modal, "btnCancel");
        return;
      }
      const std::vector<std::string> items = Items(dialog);
      const auto at = std::find(items.begin(), items.end(), step.choose);
      ASSERT_NE(at, items.end());
      ChooseRow(dialog, static_cast<int>(at - items.begin()));
      ClickButton(modal, "btnOk");
    });
    QTest::mouseClick(&h.frm().Controls().Get("btnLang"), Qt::LeftButton);
    EXPECT_EQ(h.frm().Settings().LangFile, step.lang_file);
    EXPECT_EQ(CaptionsOf(h), step.captions);
  }
  h.frm().close();
}

// Every caption ApplyLanguage pushes shows in its window: the window's title
// or the control's caption begins with the language's text ("&&" shows as
// "&" on labels, the batch gauge adds its percentage).
void ExpectPushedCaptions(testing::ProgramHarness& h, const TLangTexts& texts) {
  for (const CaptionPush& push : kCaptionPushes) {
    SCOPED_TRACE(std::string(push.window) + "." + std::string(push.control));
    // The window is picked by name, and any name other than Tfrm or TfrmBatch is taken as the
    // options window.
    QWidget* window = push.window == "Tfrm"        ? static_cast<QWidget*>(&h.frm())
                      : push.window == "TfrmBatch" ? static_cast<QWidget*>(&h.program->frmBatch())
                                                   : static_cast<QWidget*>(&h.program->frmOptions());
    std::string expected = texts.Get(push.key);
    // Each "&&" loses one character, and the search resumes one past it, so "a&&&&b" becomes
    // "a&&&b" and then "a&&b".
    for (size_t at = expected.find("&&"); at != std::string::npos; at = expected.find("&&", at + 1)) {
      expected.erase(at, 1);
    }
    std::string shown;
    // An empty control name means the entry sets the window title.
    if (push.control.empty()) {
      shown = window->windowTitle().toStdString();
    } else {
      QWidget* control = window->findChild<QWidget*>(QString::fromUtf8(push.control.data(), push.control.size()));
      ASSERT_NE(control, nullptr);
      shown = app::ControlText(*control);
    }
    // Only a prefix is compared, so that the percentage the batch gauge adds after its caption
    // still matches.
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
  }
  // btnLang keeps the same caption whichever texts are loaded.
  EXPECT_EQ(app::ControlText(h.frm().Controls().Get("btnLang")), "Language");
}

TEST(TfrmLangTest, EveryWindowTakesItsCaptions) {
  ProgramHarness h;
  h.program->Show();
  // The default texts come first. English is then chosen through the dialog, and the expected
  // captions come from LoadLangTexts of the same file.
  ExpectPushedCaptions(h, TLangTexts());
  testing::WhenModal([&](QWidget& modal) {
    const std::vector<std::string> items = Items(h.program->frmLang());
    ChooseRow(h.program->frmLang(), static_cast<int>(std::find(items.begin(), items.end(), "English") - items.begin()));
    ClickButton(modal, "btnOk");
  });
  QTest::mouseClick(&h.frm().Controls().Get("btnLang"), Qt::LeftButton);
  ExpectPushedCaptions(h, LoadLangTexts(h.paths.english_lng));
  h.frm().close();
}

}  // namespace
}  // namespace tallwick::config

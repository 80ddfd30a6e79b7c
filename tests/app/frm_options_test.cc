/*
 * Tests for the options dialog. A fixture builds TfrmOptions over its own settings, language
 * texts, a recording UI and fake file dialogs, then drives it inside its modal loop: a zero-delay
 * timer runs the test body once the dialog is showing. The tests type into the two resolution
 * edits, click presets, check boxes and OK or Cancel, then compare the settings struct to confirm
 * that only OK copies the controls back. Other tests check the tab order, the edit styling,
 * captions taken from the language texts, pixel colours of the drawn layout, and the executables
 * filter used by the MIDway file chooser.
 */
#include "app/frm_options.h"

#include "app/control_access.h"
#include "app/executables_filter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <functional>
#include <set>

#include "tests/app/support/fake_dialogs.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace tallwick::app {
namespace {

// Each test gets fresh settings and a fresh dialog, but Run may be called several times in one
// test; each call reopens the same dialog, so later runs start from whatever an earlier OK stored.
class FrmOptionsTest : public ::testing::Test {
 protected:
  // Opens the dialog over the settings and runs `inside` in its modal loop.
  bool Run(const std::function<void()>& inside) {
    // The timer can only fire once ShowModal has entered its event loop, so `inside` runs with the
    // dialog already visible. Passing dialog_ as context ties the callback to the dialog's
    // lifetime.
    QTimer::singleShot(0, &dialog_, [&] {
      // Focus changes and key clicks in the tests go to the active window, so the dialog is made
      // active before the body runs.
      QApplication::setActiveWindow(&dialog_);
      inside();
      // A test that forgot to close it must not hang.
      if (dialog_.isVisible()) dialog_.reject();
    });
    // Tests compare this result with true after btnOk and with false after btnCancel or the
    // fallback reject.
    return dialog_.ShowModal();
  }
  QLineEdit& Edit(const char* name) { return dialog_.Controls().As<QLineEdit>(name); }
  // The click lands at the centre of the button, in the button's own coordinates.
  void Click(const char* name) {
    QWidget& button = dialog_.Controls().Get(name);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  }
  // Select-all plus Delete empties the edit first. The keys then arrive one at a time, so the
  // edit's validation runs after every keystroke rather than once on the whole string.
  void Type(const char* name, const QString& keys) {
    QLineEdit& edit = Edit(name);
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, keys);
  }
  // IsChecked reads the check state of the named control through the control-access helpers.
  bool Checked(const char* name) { return IsChecked(dialog_.Controls().Get(name)); }

  config::TAppSettings settings_;
  config::TLangTexts texts_;
  testing::RecordingUi ui_;
  testing::FakeFileDialogs file_dialogs_;
  // Members are built in declaration order, so ui_ and file_dialogs_ exist before services_ binds
  // to them, and all of them exist before dialog_ binds to settings_, texts_ and services_.
  AppServices services_{ui_, file_dialogs_};
  TfrmOptions dialog_{settings_, texts_, services_};
};

// Each sequence is typed into both edits. The shown text is the result after every intermediate
// keystroke was validated, not just the final string.
TEST_F(FrmOptionsTest, TypedSequencesAreValidatedOnEveryChange) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Rejected or below-range text becomes "1" and typing continues after it. For "-5", "-" turns
  // into "1" and then "5" gives "15". For "0x1", "0" turns into "1", "1x" falls back to "1", and
  // the last "1" gives "11". For "12a", the "a" drops the whole text back to "1".
  const Case cases[] = {
      {"0", "1"},    {"300", "255"}, {"a", "1"},   {"-", "1"},     {"30", "30"}, {"$FF", "1"},
      {"x10", "110"}, {"2555", "255"}, {"0x1", "11"}, {"-5", "15"}, {"99", "99"}, {"12a", "1"},
  };
  Run([&] {
    for (const Case& c : cases) {
      for (const char* name : {"edResW", "edResH"}) {
        SCOPED_TRACE(std::string(name) + " typed " + c.typed);
        Type(name, c.typed);
        EXPECT_EQ(Edit(name).text().toStdString(), c.shown);
      }
    }
  });
}

// Both edits are emptied, so OK has to supply values for them; the stored 200 and 100 are not
// kept.
TEST_F(FrmOptionsTest, EmptyEditsTakeTheDefaultsOnOk) {
  settings_.ResW = 200;
  settings_.ResH = 100;
  EXPECT_TRUE(Run([&] {
    Type("edResW", "");
    Type("edResH", "");
    EXPECT_EQ(Edit("edResW").text(), "");  // empty is left alone while typing
    Click("btnOk");
  }));
  // Empty edits store 128 and 116 rather than the values held before the dialog opened.
  EXPECT_EQ(settings_.ResW, 128);
  EXPECT_EQ(settings_.ResH, 116);
}

// The edit shows a stored value clamped to 1..255, but the settings change only on OK. For
// example, 300 with Cancel stays 300 and -40 with Cancel stays -40, while 0 with OK becomes 1.
TEST_F(FrmOptionsTest, OutOfRangeSettingShowsTheLimitAndOnlyOkStoresIt) {
  struct Case {
    int32_t stored;
    const char* shown;
    bool ok;
    int32_t after;
  };
  const Case cases[] = {
      {300, "255", true, 255}, {300, "255", false, 300}, {1000, "255", true, 255},
      {0, "1", true, 1},       {-40, "1", false, -40},   {77, "77", true, 77},
  };
  // Every case reopens the same fixture dialog, so ResW is reset before each opening and the
  // previous case's OK does not leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.ok ? " ok" : " cancel"));
    settings_.ResW = c.stored;
    EXPECT_EQ(Run([&] {
                EXPECT_EQ(Edit("edResW").text().toStdString(), c.shown);
                Click(c.ok ? "btnOk" : "btnCancel");
              }),
              c.ok);
    EXPECT_EQ(settings_.ResW, c.after);
  }
}

// A preset writes both edits at once. Cancel keeps 176x208 in the settings, and the second opening
// reloads the edits from the settings rather than from the last preset clicked.
TEST_F(FrmOptionsTest, PresetsFillBothEditsAndCancelLosesThem) {
  settings_.ResW = 176;
  settings_.ResH = 208;
  EXPECT_FALSE(Run([&] {
    Click("btnRes128x128");
    EXPECT_EQ(Edit("edResW").text(), "128");
    EXPECT_EQ(Edit("edResH").text(), "128");
    Click("btnCancel");
  }));
  EXPECT_EQ(settings_.ResW, 176);
  EXPECT_EQ(settings_.ResH, 208);
  EXPECT_TRUE(Run([&] {
    EXPECT_EQ(Edit("edResW").text(), "176");  // the next opening starts from the settings
    Click("btnRes128x116");
    Click("btnOk");
  }));
  EXPECT_EQ(settings_.ResW, 128);
  EXPECT_EQ(settings_.ResH, 116);
}

// Each row pairs a check box with a pointer to the bool member it mirrors, so one loop checks
// every box both ways.
TEST_F(FrmOptionsTest, CheckBoxesCopyInAndOut) {
  const struct {
    const char* box;
    bool config::TAppSettings::*setting;
  } rows[] = {
      {"cbBackup", &config::TAppSettings::Backup},       {"cbNokia", &config::TAppSettings::Nokia},
      {"cbJad", &config::TAppSettings::Jad},             {"cbFilterAttr", &config::TAppSettings::FilterAttr},
      {"cbAskMidway", &config::TAppSettings::AskMidway}, {"cbConfirmDrop", &config::TAppSettings::ConfirmDrop},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box);
    // The whole settings struct is snapshotted and compared with ==, so a change to any other
    // field by the dialog would also fail the test.
    const config::TAppSettings before = settings_;
    // A click then Cancel changes nothing.
    EXPECT_FALSE(Run([&] {
      EXPECT_EQ(Checked(row.box), settings_.*row.setting);
      Click(row.box);
      Click("btnCancel");
    }));
    EXPECT_EQ(settings_, before);
    // A click then OK flips exactly that setting.
    EXPECT_TRUE(Run([&] {
      Click(row.box);
      Click("btnOk");
    }));
    // The OK run starts from `before`, so exactly one field flips. The next row then starts from
    // this changed state.
    config::TAppSettings expected = before;
    expected.*row.setting = !(before.*row.setting);
    EXPECT_EQ(settings_, expected);
  }
}

// Fake file-dialog answers are consumed in the order they were queued, one per click on btnMidway.
TEST_F(FrmOptionsTest, MidwaySelection) {
  settings_.Midway = "/opt/midway/MIDway.exe";
  file_dialogs_.answers.push_back({"/home/u/.wine/MIDway.exe"});
  EXPECT_FALSE(Run([&] {
    Click("btnMidway");
    // MidwayPath shows the chosen file while the dialog is open; Cancel on the options dialog then
    // discards it.
    EXPECT_EQ(dialog_.MidwayPath(), "/home/u/.wine/MIDway.exe");
    Click("btnCancel");
  }));
  EXPECT_EQ(settings_.Midway, "/opt/midway/MIDway.exe");
  ASSERT_EQ(file_dialogs_.requests.size(), 1u);
  const OpenFileRequest& request = file_dialogs_.requests[0];
  EXPECT_EQ(request.title, "MIDway...");
  EXPECT_FALSE(request.multiple);
  // The current MIDway path is offered as the starting location of the chooser.
  EXPECT_EQ(request.folder, "/opt/midway/MIDway.exe");  // proposed
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[0].name, "MIDway.exe");
  EXPECT_EQ(request.filters[0].pattern, "midway*.exe");
  // Only the programs entry carries the executables flag, which makes ExecutablesFilter also list
  // files that have the executable bit.
  EXPECT_FALSE(request.filters[0].executables);
  EXPECT_EQ(request.filters[1].name, "Все программы");
  EXPECT_EQ(request.filters[1].pattern, "*.exe");
  EXPECT_TRUE(request.filters[1].executables);
  EXPECT_EQ(request.filters[2].name, "Все файлы");
  EXPECT_EQ(request.filters[2].pattern, "*.*");

  // Cancelling the file dialog keeps the path; OK stores a chosen one.
  file_dialogs_.answers.push_back({});
  file_dialogs_.answers.push_back({"/usr/local/bin/midway"});
  EXPECT_TRUE(Run([&] {
    Click("btnMidway");
    EXPECT_EQ(dialog_.MidwayPath(), "/opt/midway/MIDway.exe");
    Click("btnMidway");
    Click("btnOk");
  }));
  EXPECT_EQ(settings_.Midway, "/usr/local/bin/midway");
}

// Tab walks the check boxes and edits in this order and wraps from cbConfirmDrop back to cbBackup.
// The buttons take no focus, so they never join the cycle.
TEST_F(FrmOptionsTest, KeyboardOrder) {
  Run([&] {
    const char* order[] = {"cbBackup", "cbNokia", "cbJad",  "cbFilterAttr", "cbAskMidway",
                           "edResW",   "edResH",  "cbConfirmDrop", "cbBackup"};
    // Focus starts on the first entry. Each step asserts where focus is before pressing Tab, so
    // the repeated last entry checks the wrap.
    dialog_.Controls().Get(order[0]).setFocus();
    for (const char* name : order) {
      SCOPED_TRACE(name);
      EXPECT_EQ(QApplication::focusWidget(), &dialog_.Controls().Get(name));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* name : {"btnOk", "btnCancel", "btnMidway", "btnRes128x116"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(dialog_.Controls().Get(name).focusPolicy(), Qt::NoFocus);
    }
  });
}

// Runs without opening the dialog, so these properties must already be set when the dialog is
// constructed.
TEST_F(FrmOptionsTest, EditsAreBoldAndLimitedToThreeCharacters) {
  for (const char* name : {"edResW", "edResH"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Edit(name).font().bold());
    EXPECT_EQ(Edit(name).maxLength(), 3);
    EXPECT_FALSE(Edit(name).hasFrame());
  }
}

TEST_F(FrmOptionsTest, CaptionsFollowTheLanguage) {
  using config::LangKey;
  texts_.Set(LangKey::kOptionsOptionsCaption, "Options");
  texts_.Set(LangKey::kOptionsBackupJar, "Back up the jar");
  texts_.Set(LangKey::kOptionsDragDrop, "Drag&&Drop");
  texts_.Set(LangKey::kOptionsWidth, "Width:");
  texts_.Set(LangKey::kGeneralOk, "OK");
  // PushCaptions copies the language texts onto the window title and control captions. The doubled
  // ampersand displays as one, and btnRes128x116 keeps its fixed caption because no text is set
  // for it.
  config::PushCaptions(texts_, dialog_);
  EXPECT_EQ(dialog_.windowTitle(), "Options");
  EXPECT_EQ(ControlText(dialog_.Controls().Get("cbBackup")), "Back up the jar");
  EXPECT_EQ(ControlText(dialog_.Controls().Get("lblOptsDragDrop")), "Drag&Drop");  // one ampersand shown
  EXPECT_EQ(ControlText(dialog_.Controls().Get("lblCanvasW")), "Width:");
  EXPECT_EQ(ControlText(dialog_.Controls().Get("btnOk")), "OK");
  EXPECT_EQ(ControlText(dialog_.Controls().Get("btnRes128x116")), "128x116");
}

// CheckWindowLayout returns a list of problems found in the layout table; an empty list means
// none.
TEST_F(FrmOptionsTest, TableIsSound) { EXPECT_EQ(CheckWindowLayout(kFrmOptionsLayout), std::vector<std::string>{}); }

// QImage::pixel returns a QRgb; wrapping it in QColor makes the comparisons and failure messages
// work on colours.
QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

TEST_F(FrmOptionsTest, PanelsLinesAndButtonsWhereTheTablePutsThem) {
  // CopyIn fills the controls from the settings; grab then renders the widget into a pixmap even
  // though the dialog is never shown.
  dialog_.CopyIn();
  const QImage image = dialog_.grab().toImage();
  ASSERT_EQ(image.size(), QSize(590, 218));
  const QColor accent = ToQColor(kAccentColor);
  const QColor panel = ToQColor(kPanelColor);
  const QColor window = ToQColor(kWindowColor);
  for (const ControlLayout& c : kFrmOptionsControls) {
    const ControlRect& r = c.rect;
    // right and bottom are inclusive: a control with left 10 and width 5 covers x 10 through 14.
    const int right = r.left + r.width - 1;
    const int bottom = r.top + r.height - 1;
    if (c.kind == ControlKind::kPanel || c.kind == ControlKind::kFlatButton) {
      SCOPED_TRACE(std::string(c.name));
      // The four corners plus the top and left midpoints of each panel and flat button must be
      // accent-coloured border.
      for (auto [x, y] : {std::pair{r.left, r.top}, {right, r.top}, {r.left, bottom}, {right, bottom},
                          {r.left + r.width / 2, r.top}, {r.left, r.top + r.height / 2}}) {
        EXPECT_EQ(Pixel(image, x, y), accent) << x << "," << y;
      }
      // For panels, the pixel one step inside the bottom-right corner is fill and the one just
      // beyond it is window background, so the border is one pixel wide there.
      if (c.kind == ControlKind::kPanel) {
        EXPECT_EQ(Pixel(image, right - 1, bottom - 1), panel);
        // Just outside: the window background.
        EXPECT_EQ(Pixel(image, right + 1, bottom + 1), window);
      } else {
        EXPECT_EQ(Pixel(image, r.left + 1, r.top + 1), panel);
      }
    }
    if (c.kind == ControlKind::kSeparator) {
      SCOPED_TRACE(std::string(c.name));
      EXPECT_EQ(Pixel(image, r.left, r.top), accent);
      EXPECT_EQ(Pixel(image, right, bottom), accent);
    }
  }
  // The edits sit on the panel fill, above their accent line.
  EXPECT_EQ(Pixel(image, 356, 122), panel);
  EXPECT_EQ(Pixel(image, 356, 123), accent);
}

}  // namespace
}  // namespace tallwick::app

namespace tallwick::app {
namespace {

// Under the programs entry, a name is listed when it matches the pattern without regard to case
// (midway.EXE), when the file has the executable bit whatever its name (midway, run.sh), or when
// it is a folder. A bare "exe" with no bit is hidden.
TEST(ExecutablesFilterTest, ProgramsEntryListsExeFilesAndExecutables) {
  struct Case {
    const char* name;
    bool folder;
    bool executable;
    bool listed;
  };
  const Case cases[] = {
      {"MIDway.exe", false, false, true}, {"midway.EXE", false, false, true}, {"midway", false, true, true},
      {"notes.txt", false, false, false}, {"bin", true, false, true},         {"run.sh", false, true, true},
      {"exe", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListsAsProgram(c.name, c.folder, c.executable, "*.exe"), c.listed);
  }
}

// A real QFileDialog over a temporary folder in which only "midway" gets the owner-execute bit.
TEST(ExecutablesFilterTest, DialogListsExecutablesUnderTheProgramsEntry) {
  testing::TempDir dir;
  for (const char* name : {"MIDway.exe", "midway", "notes.txt"}) testing::WriteFile(dir / name, "x");
  std::filesystem::permissions(dir / "midway", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  QFileDialog dialog;
  dialog.setNameFilters({"MIDway.exe (midway*.exe)", "Все программы (*.exe)", "Все файлы (*.*)"});
  // The third field, true, marks the programs entry for the executables listing.
  ExecutablesFilter::Install(dialog, {{"MIDway.exe", "midway*.exe"}, {"Все программы", "*.exe", true},
                                      {"Все файлы", "*.*"}});
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  // Reads the names the dialog currently shows under the temporary folder, going through the proxy
  // model that applies the filter.
  auto listed = [&] {
    auto* proxy = dialog.proxyModel();
    auto* model = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    const QModelIndex root = proxy->mapFromSource(model->index(QString::fromStdString(dir.path().string())));
    std::set<std::string> names;
    for (int i = 0; i < proxy->rowCount(root); ++i) {
      names.insert(proxy->index(i, 0, root).data().toString().toStdString());
    }
    return names;
  };
  dialog.selectNameFilter("Все программы (*)");
  // The signal is emitted explicitly so that the installed filter reacts as it would to a user's
  // choice.
  emit dialog.filterSelected("Все программы (*)");
  // The file system model fills in asynchronously, so the test polls for up to five seconds until
  // two rows appear. notes.txt must not be among them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() == 2; }, 5000));
  EXPECT_EQ(listed(), (std::set<std::string>{"MIDway.exe", "midway"}));
}

}  // namespace
}  // namespace tallwick::app

/*
 * Tests for program start-up and the main window, driven through ProgramHarness, which builds
 * Program from settings text, fake engines, a recording message-box UI and fake file dialogs. They
 * cover missing engine libraries, settings loading and language choice on the first Show, opening
 * a jar through the file dialog with the resulting messages and optional MIDway launch, dropping
 * files, closing and writing settings, locking the window while a job runs, and reporting errors
 * that escape event handlers. Patching always works on a copy of the sample game in a temporary
 * folder.
 */
#include "app/frm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "app/program.h"
#include "config/frm_lang.h"
#include "controls/fade_animator.h"
#include "tests/app/support/program_harness.h"

namespace tallwick::app {
namespace {

namespace fs = std::filesystem;
using platform::DialogResult;
using platform::MessageKind;
using testing::FakeEngines;
using testing::ProgramHarness;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The sample game in the source tree; tests copy it before patching and compare against it
// afterwards.
const fs::path kSampleJar = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus/tetris-n3410/Tetris_N3410.jar";
const fs::path kSampleJad = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus/tetris-n3410/Tetris_N3410.jad";

// A copy of the sample game (jar and descriptor) in `folder`.
fs::path CopySampleGame(const fs::path& folder, const std::string& jar_name = "game.jar") {
  // create_directories allows nested targets such as games/other.
  fs::create_directories(folder);
  const fs::path jar = folder / jar_name;
  fs::copy_file(kSampleJar, jar);
  // The descriptor is placed at the path PatchJob derives from the jar, so the patch finds it
  // there.
  fs::copy_file(kSampleJad, patch::PatchJob::DescriptorPath(jar));
  return jar;
}

void Click(Tfrm& frm, const char* button) {
  // With no position given, QTest clicks the centre of the button.
  QTest::mouseClick(&frm.Controls().Get(button), Qt::LeftButton);
}

std::string ConsoleText(Tfrm& frm) { return frm.Console().toPlainText().toStdString(); }

// Drops `paths` on the window as the file manager would, and lets the
// deferred handling run. False when the window refused the drag.
bool Drop(Tfrm& frm, const std::vector<std::string>& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  mime.setUrls(urls);
  const QPointF at(300, 100);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frm, &enter);
  // The drop is sent only after the enter event was accepted, as in a real drag. During a job the
  // window refuses, which BusyTest relies on.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frm, &drop);
  QCoreApplication::processEvents();
  return true;
}

// Version 0 means an engine library is missing; any other value, even negative, counts as loaded.
// Both engines are always probed, unzip first. Missing names follow the message, each on its own
// CRLF line. When start fails, the window stays hidden, the fade animator is idle and no settings
// file appears, not even after teardown.
TEST(StartTest, MissingEngineShowsTheNamesAndNothingElse) {
  struct Case {
    const char* name;
    int unzip_version;
    int zip_version;
    std::string list;
  };
  const Case cases[] = {
      {"unzip engine missing", 0, 178, "\r\nUnzEngine.so"},
      {"zip engine missing", 178, 0, "\r\nZipEngine.so"},
      {"both missing", 0, 0, "\r\nUnzEngine.so\r\nZipEngine.so"},
      {"any version but 0 counts as there", -255, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngines engines;
    engines.unzip_version = c.unzip_version;
    engines.zip_version = c.zip_version;
    fs::path settings_file;
    {
      // The harness lives in this inner scope, so the check after the scope sees that tearing it
      // down also writes no settings.
      ProgramHarness h("", &engines);
      settings_file = h.paths.settings_file;
      EXPECT_EQ(h.program->Started(), c.list.empty());
      EXPECT_EQ(engines.calls, (std::vector<std::string>{"LoadUnzipEngine", "LoadZipEngine"}));
      if (c.list.empty()) {
        EXPECT_TRUE(h.ui.boxes.empty());
      } else {
        ASSERT_EQ(h.ui.boxes.size(), 1u);
        EXPECT_EQ(h.ui.boxes[0].kind, MessageKind::kError);
        EXPECT_EQ(h.ui.boxes[0].title, "Error");
        EXPECT_EQ(h.ui.boxes[0].text, "Не найдены файлы, необходимые для работы программы:" + c.list);
      }
      EXPECT_FALSE(h.frm().isVisible());
      EXPECT_EQ(h.frm().FadeAnimator().Active(), c.list.empty());
      EXPECT_FALSE(fs::exists(settings_file));
    }
    EXPECT_FALSE(fs::exists(settings_file));
  }
}

TEST(StartTest, WindowsAreMadeAndTheFirstShowLoadsTheSettings) {
  ProgramHarness h("[Tallwick]\nLangFile=\nConfirmDrop=0\nResW=176\n");
  ASSERT_TRUE(h.program->Started());
  EXPECT_EQ(h.frm().windowTitle(), "Tallwick");
  EXPECT_EQ(ConsoleText(h.frm()), "Tallwick 1.5");
  // Settings are read only on the first Show, so ResW still has its default here despite ResW=176
  // in the file.
  EXPECT_EQ(h.frm().Settings().ResW, config::kDefaultResW);  // not read before the first show
  h.program->Show();
  EXPECT_TRUE(h.frm().isVisible());
  EXPECT_EQ(h.frm().size(), QSize(617, 194));
  EXPECT_TRUE(h.frm().FadeAnimator().Active());
  EXPECT_EQ(h.frm().FadeAnimator().DeltaAlpha(), 10);
  EXPECT_EQ(h.frm().Settings().ResW, 176);
  EXPECT_FALSE(h.frm().Settings().ConfirmDrop);
  EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == &h.frm().Console(), true);
  for (QWidget* dialog : std::initializer_list<QWidget*>{&h.program->frmAbout(), &h.program->frmOptions(),
                                                        &h.program->frmBatch(), &h.program->frmLang()}) {
    EXPECT_FALSE(dialog->isVisible());
  }
  h.frm().close();
}

// With no settings file or no LangFile key, the locale decides the language. An empty LangFile key
// counts as a stored choice and keeps the Russian captions even under an English locale. btnLang
// reads "Language" in every case.
TEST(StartTest, FirstRunLanguageFollowsTheLocaleOnlyWithoutAStoredChoice) {
  struct Case {
    const char* name;
    std::string settings;
    const char* locale;
    const char* btn_jar;
  };
  const Case cases[] = {
      {"no settings, English locale", "", "en_GB.UTF-8", "Patch Jar..."},
      {"no settings, Russian locale", "", "ru_RU.UTF-8", "Исправить Jar..."},
      {"no LangFile key, C locale", "[Tallwick]\nResW=128\n", "C", "Patch Jar..."},
      {"empty LangFile holds", "[Tallwick]\nLangFile=\n", "en_US.UTF-8", "Исправить Jar..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LC_ALL overrides the other locale variables and is set before the harness builds Program. It
    // is unset after the loop so later tests do not inherit it.
    setenv("LC_ALL", c.locale, 1);
    ProgramHarness h(c.settings);
    h.program->Show();
    EXPECT_EQ(ControlText(h.frm().Controls().Get("btnJar")), c.btn_jar);
    EXPECT_EQ(ControlText(h.frm().Controls().Get("btnLang")), "Language");
    h.frm().close();
  }
  unsetenv("LC_ALL");
}

// btnJar asks for one writable jar, patches it and reports the outcome. With AskMidway on, it
// either warns that no MIDway path is set or asks whether to start MIDway, and Yes runs it with
// the descriptor path.
TEST(OpenPathTest, AsksForOneJarAndReportsTheOutcome) {
  struct Case {
    const char* name;
    bool sample_game;
    std::string settings;
    std::vector<DialogResult> answers;
    std::vector<std::string> boxes;
    bool midway_started;
  };
  const std::string kFinished = "Завершено!";
  const std::string kFailed = "Jar не был создан :(\r\nВосстановлен оригинальный файл.";
  const Case cases[] = {
      {"patched, no MIDway offer", true, "AskMidway=0\n", {}, {kFinished}, false},
      {"patched, MIDway not configured", true, "AskMidway=1\nMidway=\n", {}, {kFinished, "MIDway не настроен!"}, false},
      {"patched, MIDway declined", true, "AskMidway=1\nMidway=@midway\n", {DialogResult::kOk, DialogResult::kNo},
       {kFinished, "Загрузить в телефон?"}, false},
      {"patched, MIDway started", true, "AskMidway=1\nMidway=@midway\n", {DialogResult::kOk, DialogResult::kYes},
       {kFinished, "Загрузить в телефон?"}, true},
      {"patched, MIDway cannot start", true, "AskMidway=1\nMidway=@notes\n", {DialogResult::kOk, DialogResult::kYes},
       {kFinished, "Загрузить в телефон?", "Unable to start @notes"}, false},
      {"not an archive", false, "AskMidway=1\n", {}, {kFailed}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir games;
    const fs::path midway = games / "midway.sh";
    const fs::path started = games / "midway-started";
    // The fake MIDway writes its first argument to a .part file and then renames it, so the test
    // only ever sees the marker file complete.
    WriteFile(midway, "#!/bin/sh\necho \"$1\" > '" + started.string() + ".part' && mv '" + started.string() +
                          ".part' '" + started.string() + "'\n");
    // owner_all includes the execute bit, making the script runnable.
    fs::permissions(midway, fs::perms::owner_all);
    std::string settings = "[Tallwick]\nLangFile=\n" + c.settings;
    // A MIDway that is a plain file, not a program.
    const fs::path notes = games / "notes.txt";
    WriteFile(notes, "x");
    // Replaces the first @midway or @notes mark in settings text and expected box text with the
    // matching temporary path.
    auto fill = [&](std::string text) {
      for (const auto& [mark, path] : {std::pair{std::string("@midway"), midway}, std::pair{std::string("@notes"), notes}}) {
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), path.string());
      }
      return text;
    };
    settings = fill(settings);
    std::vector<std::string> expected_boxes;
    for (const std::string& box : c.boxes) expected_boxes.push_back(fill(box));
    ProgramHarness h(settings);
    h.program->Show();
    fs::path jar = games / "game.jar";
    if (c.sample_game) {
      jar = CopySampleGame(games.path());
    } else {
      WriteFile(jar, "not a zip archive");
    }
    h.dialogs.answers.push_back({jar.string()});
    // Answers are consumed by boxes in order: kOk closes the finished box, then kYes or kNo
    // answers the MIDway question.
    h.ui.box_answers.assign(c.answers.begin(), c.answers.end());
    Click(h.frm(), "btnJar");

    ASSERT_EQ(h.dialogs.requests.size(), 1u);
    const OpenFileRequest& request = h.dialogs.requests[0];
    EXPECT_EQ(request.title, "Open Jar");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].name + "|" + request.filters[0].pattern + "|" + request.filters[1].name + "|" +
                  request.filters[1].pattern,
              "Jar files|*.jar|All files|*.*");
    EXPECT_FALSE(request.multiple);
    EXPECT_TRUE(request.refuse_read_only);
    // The archive component reports a broken archive with boxes of its own first.
    const std::vector<std::string> texts = h.ui.BoxTexts();
    // Only the tail is compared, because a broken archive adds boxes of its own first. For the
    // sample game the count must match exactly.
    ASSERT_GE(texts.size(), expected_boxes.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(expected_boxes.size()), texts.end()),
              expected_boxes);
    if (c.sample_game) {
      EXPECT_EQ(texts.size(), expected_boxes.size());
    }
    const std::string console = ConsoleText(h.frm());
    // A job clears the start-up banner from the console before writing its progress.
    EXPECT_EQ(console.find("Tallwick 1.5"), std::string::npos) << console;
    EXPECT_NE(console.find("Инициализация"), std::string::npos) << console;
    if (c.sample_game) {
      EXPECT_NE(console.find("Работа завершена"), std::string::npos) << console;
    }
    if (c.midway_started) {
      // Polls up to 200 times 25 ms, five seconds in all, for the script to finish. The script
      // receives the descriptor path of the patched jar.
      for (int i = 0; i < 200 && !fs::exists(started); ++i) QTest::qWait(25);
      EXPECT_EQ(ReadFile(started), patch::PatchJob::DescriptorPath(jar).string() + "\n");
    } else {
      // A short wait gives a wrongly started process time to leave its marker.
      QTest::qWait(50);
      EXPECT_FALSE(fs::exists(started));
    }
    h.frm().close();
  }
}

TEST(OpenPathTest, CancelLeavesTheConsoleAlone) {
  ProgramHarness h;
  h.program->Show();
  Click(h.frm(), "btnJar");
  // No answer is queued, so the dialog returns nothing; the console keeps its banner and no box is
  // shown.
  EXPECT_EQ(h.dialogs.requests.size(), 1u);
  EXPECT_EQ(ConsoleText(h.frm()), "Tallwick 1.5");
  EXPECT_TRUE(h.ui.boxes.empty());
  h.frm().close();
}

TEST(ButtonsTest, EachDialogButtonShowsItsWindowModally) {
  ProgramHarness h;
  h.program->Show();
  const std::pair<const char*, const char*> cases[] = {
      {"btnBatch", "TfrmBatch"},
      {"btnOptions", "TfrmOptions"},
      {"btnLang", "TfrmLang"},
      {"btnAbout", "TfrmAbout"},
  };
  for (const auto& [button, window] : cases) {
    SCOPED_TRACE(button);
    std::string shown;
    // WhenModal runs the callback on the next modal window. Rejecting the window lets Click
    // return, and objectName identifies which window opened.
    testing::WhenModal([&](QWidget& modal) {
      shown = modal.objectName().toStdString();
      EXPECT_TRUE(modal.isModal());
      dynamic_cast<QDialog&>(modal).reject();
    });
    Click(h.frm(), button);
    EXPECT_EQ(shown, window);
    // After the reject, no modal window may remain open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_TRUE(h.ui.boxes.empty());
  EXPECT_EQ(ConsoleText(h.frm()), "Tallwick 1.5");
  h.frm().close();
}

// Paths are scanned in order and existing non-jar files are skipped. A missing file or a folder
// ends the scan with nothing taken. Only a lower-case ".jar" last extension counts, and
// ConfirmDrop off means no path is taken at all.
TEST(DropTest, ChoosesTheFirstExistingJarByItsExactExtension) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.jar", "c.jar", "GAME.JAR", "game.Jar", "jar", "x.jar.bak"}) {
    WriteFile(dir / name, "x");
  }
  fs::create_directories(dir / "folder.jar");
  auto p = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    bool confirm_drop;
    std::string taken;
  };
  const Case cases[] = {
      {"one jar", {p("b.jar")}, true, p("b.jar")},
      {"text then jar", {p("a.txt"), p("b.jar")}, true, p("b.jar")},
      {"two jars take the first", {p("b.jar"), p("c.jar")}, true, p("b.jar")},
      {"folder first ends the scan", {p("folder.jar"), p("b.jar")}, true, ""},
      {"missing file ends the scan", {p("gone.jar"), p("b.jar")}, true, ""},
      {"upper-case extension", {p("GAME.JAR")}, true, ""},
      {"mixed-case extension", {p("game.Jar")}, true, ""},
      {"no dot", {p("jar")}, true, ""},
      {"last extension only", {p("x.jar.bak")}, true, ""},
      {"ConfirmDrop off takes nothing", {p("b.jar")}, false, ""},
      {"nothing dropped", {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseDroppedJar(c.paths, c.confirm_drop), c.taken);
  }
}

TEST(DropTest, ConfirmedDropPatchesAndKeepsTheConsole) {
  struct Case {
    const char* name;
    std::string settings;
    DialogResult answer;
    bool asked;
    bool patched;
  };
  const Case cases[] = {
      {"confirmed", "ConfirmDrop=1\n", DialogResult::kYes, true, true},
      {"declined", "ConfirmDrop=1\n", DialogResult::kNo, true, false},
      {"ConfirmDrop off", "ConfirmDrop=0\n", DialogResult::kYes, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir games;
    const fs::path jar = CopySampleGame(games.path());
    WriteFile(games / "readme.txt", "x");
    const std::string before = ReadFile(jar);
    ProgramHarness h("[Tallwick]\nLangFile=\nAskMidway=1\n" + c.settings);
    h.program->Show();
    h.ui.box_answers.push_back(c.answer);
    // readme.txt comes first, so the chooser has to skip it to reach the jar.
    ASSERT_TRUE(Drop(h.frm(), {(games / "readme.txt").string(), jar.string()}));

    if (c.asked) {
      ASSERT_EQ(h.ui.boxes.size(), 1u);
      EXPECT_EQ(h.ui.boxes[0].kind, MessageKind::kConfirmation);
      EXPECT_EQ(h.ui.boxes[0].title, "Confirm");
      EXPECT_EQ(h.ui.boxes[0].text, "Принять файл:\r\n" + jar.string());
    } else {
      EXPECT_TRUE(h.ui.boxes.empty());
    }
    const std::string console = ConsoleText(h.frm());
    // rfind with position 0 tests for a prefix: the banner stays at the start after a drop.
    EXPECT_EQ(console.rfind("Tallwick 1.5", 0), 0u) << console;
    EXPECT_EQ(console.find("Работа завершена") != std::string::npos, c.patched) << console;
    EXPECT_EQ(ReadFile(jar) != before, c.patched);
    h.frm().close();
  }
}

// Both ways out write the same file. Other sections are kept, Nokia=2 is written back as 1,
// missing keys are added with defaults in a fixed order, and the engines are unloaded in the order
// they were loaded.
TEST(CloseTest, CloseBoxWritesTheSettingsExactlyAsExit) {
  const std::string settings = "[Other]\nKeep=1\n\n[Tallwick]\nLangFile=\nResW=176\nNokia=2\n";
  std::vector<std::string> written;
  for (const char* way : {"btnExit", "close box"}) {
    SCOPED_TRACE(way);
    FakeEngines engines;
    ProgramHarness h(settings, &engines);
    h.program->Show();
    if (std::string(way) == "btnExit") {
      Click(h.frm(), "btnExit");
    } else {
      h.frm().close();
    }
    EXPECT_TRUE(h.frm().Closed());
    EXPECT_FALSE(h.frm().isVisible());
    EXPECT_EQ(engines.calls, (std::vector<std::string>{"LoadUnzipEngine", "LoadZipEngine", "UnloadUnzipEngine",
                                                       "UnloadZipEngine"}));
    written.push_back(ReadFile(h.paths.settings_file));
    EXPECT_TRUE(h.ui.boxes.empty());
  }
  EXPECT_EQ(written[0], written[1]);
  EXPECT_EQ(written[0],
            "[Other]\nKeep=1\n\n[Tallwick]\nLangFile=\nResW=176\nNokia=1\nBackup=0\nJad=1\nFilterAttr=1\n"
            "ResH=116\nAskMidway=1\nMidway=\nConfirmDrop=1\n");
}

// Program receives the paths when it is constructed, so it is rebuilt after the settings path is
// changed. The write fails, the error is shown, and the window still closes and the engines still
// unload.
TEST(CloseTest, FailedSettingsWriteIsReportedAndTheProgramStillEnds) {
  FakeEngines engines;
  ProgramHarness h("", &engines);
  WriteFile(h.dir / "file", "x");
  // A settings folder that is a file cannot be made, even by root.
  h.paths.settings_file = h.dir / "file" / "tallwick.ini";
  h.program = std::make_unique<Program>(h.paths, h.services, &engines);
  h.program->Show();
  Click(h.frm(), "btnExit");
  ASSERT_EQ(h.ui.boxes.size(), 1u);
  EXPECT_EQ(h.ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(h.ui.boxes[0].title, "Tallwick");
  EXPECT_EQ(h.ui.boxes[0].text, "Unable to write to " + h.paths.settings_file.string() + ".");
  EXPECT_TRUE(h.frm().Closed());
  EXPECT_FALSE(h.frm().isVisible());
  EXPECT_EQ(engines.calls.back(), "UnloadZipEngine");
}

// on_pump first runs while the job pumps events. At that point every button is disabled and
// ignores clicks, a drop is refused, a direct DropFiles does nothing, and close leaves the window
// open without unloading engines.
TEST(BusyTest, NothingNewStartsAndNothingIsReleasedUnderAJob) {
  FakeEngines engines;
  TempDir games;
  const fs::path jar = CopySampleGame(games.path());
  const fs::path other = CopySampleGame(games / "other");
  ProgramHarness h("[Tallwick]\nLangFile=\nAskMidway=0\n", &engines);
  h.program->Show();
  h.dialogs.answers.push_back({jar.string()});
  bool tried = false;
  bool job_over = false;
  std::vector<std::string> disabled;
  h.ui.on_pump = [&] {
    if (tried) return;
    tried = true;
    for (const char* name : {"btnJar", "btnBatch", "btnOptions", "btnLang", "btnExit"}) {
      if (!h.frm().Controls().Get(name).isEnabled()) disabled.push_back(name);
      Click(h.frm(), name);
    }
    EXPECT_FALSE(Drop(h.frm(), {other.string()}));
    h.frm().DropFiles({other.string()});
    h.frm().close();
    EXPECT_TRUE(h.frm().isVisible());
    EXPECT_EQ(engines.calls.size(), 2u);
  };
  h.ui.box_answers.push_back(DialogResult::kYes);
  Click(h.frm(), "btnJar");
  job_over = true;
  // Processing events runs the close deferred during the job: the settings are written, the
  // engines unload for four calls in total, and the other jar is untouched.
  QCoreApplication::processEvents();
  ASSERT_TRUE(tried);
  EXPECT_EQ(disabled, (std::vector<std::string>{"btnJar", "btnBatch", "btnOptions", "btnLang", "btnExit"}));
  EXPECT_EQ(h.dialogs.requests.size(), 1u);
  EXPECT_EQ(h.ui.BoxTexts(), std::vector<std::string>{"Завершено!"});
  // The close asked for during the job ran once it was over.
  EXPECT_TRUE(job_over);
  EXPECT_TRUE(h.frm().Closed());
  EXPECT_TRUE(fs::exists(h.paths.settings_file));
  EXPECT_EQ(engines.calls.size(), 4u);
  EXPECT_EQ(ReadFile(other), ReadFile(kSampleJar));
}

// Scratch folders placed under a plain file make the job throw. The error box names the scratch
// path, ends with a period and offers a single OK. The jar stays unchanged and the window becomes
// usable again.
TEST(ErrorReportTest, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
  TempDir games;
  const fs::path jar = CopySampleGame(games.path());
  FakeEngines engines;
  ProgramHarness h("[Tallwick]\nLangFile=\n", &engines);
  // Scratch folders below a plain file cannot be made: the job raises.
  WriteFile(h.dir / "file", "x");
  h.paths.scratch_root = h.dir / "file" / "temp";
  h.program = std::make_unique<Program>(h.paths, h.services, &engines);
  h.program->Show();
  h.dialogs.answers.push_back({jar.string()});
  Click(h.frm(), "btnJar");

  ASSERT_EQ(h.ui.boxes.size(), 1u);
  const platform::MessageBoxRequest& box = h.ui.boxes[0];
  EXPECT_EQ(box.kind, MessageKind::kError);
  EXPECT_EQ(box.title, "Tallwick");
  EXPECT_THAT(box.text, ::testing::HasSubstr(h.paths.scratch_root.string() + ": "));
  EXPECT_EQ(box.text.back(), '.');
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].caption, "OK");
  // The program goes on: the user's file as it was, the window ready for more.
  EXPECT_EQ(ReadFile(jar), ReadFile(kSampleJar));
  EXPECT_TRUE(h.frm().isVisible());
  EXPECT_FALSE(h.frm().JobRunning());
  EXPECT_TRUE(h.frm().Controls().Get("btnJar").isEnabled());
  h.frm().close();
}

// An exception thrown while an event is being delivered is caught by the application object.
// sendEvent then returns false, and the message is shown with a period appended.
TEST(ErrorReportTest, AnErrorEscapingAnyEventReachesTheReport) {
  // A widget whose event handling fails, as a faulty paint or input handler would.
  class Failing : public QWidget {
   protected:
    bool event(QEvent* event) override {
      if (event->type() == QEvent::User) throw std::runtime_error("Index out of range");
      return QWidget::event(event);
    }
  };
  testing::RecordingUi ui;
  auto& app = dynamic_cast<TApplication&>(*QCoreApplication::instance());
  // Error boxes go to the recording UI. SetUi(nullptr) afterwards detaches it before the local UI
  // is destroyed.
  app.SetUi(&ui);
  Failing widget;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QApplication::sendEvent(&widget, &event));
  app.SetUi(nullptr);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Tallwick");
  EXPECT_EQ(ui.boxes[0].text, "Index out of range.");
}

}  // namespace
}  // namespace tallwick::app

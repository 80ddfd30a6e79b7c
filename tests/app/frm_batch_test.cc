/*
 * Tests the batch window against FakeJobs, a job host that patches nothing. For each jar it
 * records the path, walks the per-file gauge from 0 to 100 in steps of 5, then calls an optional
 * on_job hook. Tests use that hook to click, press Escape or throw in the middle of a run.
 * RunModal shows the window modally and runs a test body inside its loop, and the helpers read
 * gauges, list lines and captions through the window's control table. RecordingUi's on_pump hook
 * fires once after each file, which lets tests sample the batch gauge between files.
 */
#include "app/frm_batch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <stdexcept>

#include "controls/gauge_state.h"
#include "controls/gradient_gauge.h"
#include "tests/app/support/fake_dialogs.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace tallwick::app {
namespace {

// Runs no job: moves the per-file gauge as a job does and records the paths.
class FakeJobs : public JobHost {
 public:
  // The path is recorded before on_job runs, so a job whose hook throws still counts as handed
  // over. The error test relies on this when it expects two paths.
  bool RunBatchJob(const std::filesystem::path& jar, patch::Gauge& gauge) override {
    patched.push_back(jar.string());
    for (int percent = 0; percent <= 100; percent += 5) gauge.SetProgress(percent);
    if (on_job) on_job(jar.string());
    return true;
  }
  // The flag is whatever the window last set through SetBatchRunning. Tests use it to see the
  // window turn the flag on during a run and off afterwards.
  bool JobRunning() const override { return batch_running; }
  void SetBatchRunning(bool running) override { batch_running = running; }

  std::vector<std::string> patched;
  std::function<void(const std::string&)> on_job;
  bool batch_running = false;
};

class FrmBatchTest : public ::testing::Test {
 protected:
  // Gives /games/g1.jar to /games/gN.jar, starting at 1. Tests call it again to compare, so
  // Paths(5)[1] is /games/g2.jar.
  std::vector<std::string> Paths(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) paths.push_back("/games/g" + std::to_string(i) + ".jar");
    return paths;
  }
  // Shows the window modally and runs `inside` in its loop; true when the
  // window was closed by then.
  bool RunModal(const std::function<void()>& inside) {
    bool closed = false;
    // A zero-delay single shot runs the body once ShowModal's loop is running. If the window is
    // still visible afterwards, done(Rejected) ends the loop so that ShowModal returns, and the
    // result records whether the body had already closed the window.
    QTimer::singleShot(0, &window_, [&] {
      inside();
      closed = !window_.isVisible();
      if (!closed) window_.done(QDialog::Rejected);
    });
    window_.ShowModal();
    return closed;
  }
  void Click(const char* name) {
    QWidget& button = window_.Controls().Get(name);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  }
  TGradientGauge& Gauge(const char* name) { return window_.Controls().As<TGradientGauge>(name); }
  std::string Shown(const char* name) {
    // Combines the gauge's text with its percent the way the gauge shows them. A file name
    // containing percent signs comes out unchanged, as the last test checks.
    return FormatGaugeText(Gauge(name).Text().toStdString(), Gauge(name).Percent());
  }
  QListWidget& List() { return window_.Controls().As<QListWidget>("lbFiles"); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < List().count(); ++i) lines.push_back(List().item(i)->text().toStdString());
    return lines;
  }
  std::string Caption(const char* name) { return ControlText(window_.Controls().Get(name)); }
  void AddFiles(const std::vector<std::string>& files) {
    // Queues the answer the fake file dialog will give, then clicks Add, which asks for it. Each
    // call uses one queued answer.
    file_dialogs_.answers.push_back(files);
    Click("btnAdd");
  }
  void ExpectIdle() {
    // This is the idle state before the first run and after any finished, stopped or failed one.
    // Neither side holds the batch flag, the list is empty, and btnCancel carries the close
    // caption. The file gauge shows only its caption at 0, and the batch gauge is at 0 out of a
    // maximum of 100.
    EXPECT_FALSE(window_.Run().BatchRunning());
    EXPECT_FALSE(jobs_.batch_running);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Caption("btnCancel"), "Закрыть");
    EXPECT_EQ(Shown("gFile"), "Файл");
    EXPECT_EQ(Gauge("gFile").Progress(), 0);
    EXPECT_EQ(Gauge("gBatch").Progress(), 0);
    EXPECT_EQ(Gauge("gBatch").MaxValue(), 100);
    EXPECT_EQ(Shown("gBatch"), "Пакет: 0%");
  }

  config::TAppSettings settings_;
  config::TLangTexts texts_;
  testing::RecordingUi ui_;
  testing::FakeFileDialogs file_dialogs_;
  AppServices services_{ui_, file_dialogs_};
  FakeJobs jobs_;
  TfrmBatch window_{settings_, texts_, jobs_, services_};
};

TEST_F(FrmBatchTest, RunOfEightFilesCountsThemOnTheBatchGauge) {
  std::vector<std::string> seen;
  std::vector<int> fills;
  // Fires once after each file, so seen and fills gain one entry per file.
  ui_.on_pump = [&] {
    seen.push_back(Shown("gBatch"));
    fills.push_back(Gauge("gBatch").FillWidth());
  };
  jobs_.on_job = [&](const std::string& path) {
    EXPECT_TRUE(jobs_.batch_running);
    EXPECT_EQ(Shown("gFile"), std::string(FileNameOf(path)));
    EXPECT_EQ(Gauge("gFile").Progress(), 100);
    EXPECT_EQ(Caption("btnCancel"), "Остановить");
  };
  QImage after_first;
  RunModal([&] {
    AddFiles(Paths(8));
    // The hook is replaced only after the files are added, and it keeps the old hook as record.
    // The window image is therefore grabbed right after the first file.
    ui_.on_pump = [&, record = ui_.on_pump] {
      record();
      if (seen.size() == 1) after_first = window_.grab().toImage();
    };
    Click("btnStart");
    ExpectIdle();
    Click("btnCancel");
  });
  EXPECT_EQ(jobs_.patched, Paths(8));
  ASSERT_EQ(seen.size(), 8u);
  // The percent after k of 8 files rounds halves to the even neighbour. For example, 1/8 = 12.5
  // shows 12, 3/8 = 37.5 shows 38, and 5/8 = 62.5 shows 62.
  EXPECT_EQ(seen[0], "Пакет: 12%");
  EXPECT_EQ(seen[2], "Пакет: 38%");
  EXPECT_EQ(seen[4], "Пакет: 62%");
  EXPECT_EQ(seen[7], "Пакет: 100%");
  // The fill is 50 pixels after one file and 150 after three, so the gauge is 400 pixels wide (400
  // × 1/8 = 50).
  EXPECT_EQ(fills[0], 50);
  EXPECT_EQ(fills[2], 150);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Обработка завершена!"});
  // After one file of eight the batch gauge is filled 50 pixels from its left edge.
  ASSERT_FALSE(after_first.isNull());
  // With 50 pixels filled from column 18, columns 18 to 67 carry the fill colour and column 68 is
  // the first panel-coloured one. Row 316 crosses the batch gauge.
  EXPECT_EQ(QColor(after_first.pixel(18 + 49, 316)), ToQColor(kGaugeFillColor));
  EXPECT_EQ(QColor(after_first.pixel(18 + 50, 316)), ToQColor(kPanelColor));
}

TEST_F(FrmBatchTest, StartWithAnEmptyListDoesNothingAndTheWindowCloses) {
  // Start on an empty list raises no message and starts no job, and Cancel still closes the
  // window.
  EXPECT_TRUE(RunModal([&] {
    Click("btnStart");
    EXPECT_TRUE(ui_.boxes.empty());
    ExpectIdle();
    Click("btnCancel");
  }));
  EXPECT_TRUE(jobs_.patched.empty());
}

TEST_F(FrmBatchTest, StopDuringTheSecondOfFiveFiles) {
  jobs_.on_job = [&](const std::string& path) {
    // Cancel is clicked inside the second job. That job was already handed over, but the third to
    // fifth never are.
    if (path == Paths(5)[1]) Click("btnCancel");
  };
  // The stop raises no completion box and leaves the window open, so RunModal reports it as not
  // closed.
  EXPECT_FALSE(RunModal([&] {
    AddFiles(Paths(5));
    Click("btnStart");
    ExpectIdle();  // a stop is no close
  }));
  EXPECT_EQ(jobs_.patched, (std::vector<std::string>{Paths(5)[0], Paths(5)[1]}));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(FrmBatchTest, JobErrorLeavesTheWindowIdleAndClosable) {
  jobs_.on_job = [&](const std::string& path) {
    // The exception ends the run after the second file, so the third is never handed over.
    if (path == Paths(3)[1]) throw std::runtime_error("Unable to write to /games/g2.jar");
  };
  EXPECT_TRUE(RunModal([&] {
    AddFiles(Paths(3));
    Click("btnStart");
    ExpectIdle();
    Click("btnCancel");
  }));
  EXPECT_EQ(jobs_.patched.size(), 2u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].title, "Tallwick");
  // The exception text is shown once, with a full stop appended, under the program's title.
  EXPECT_EQ(ui_.boxes[0].text, "Unable to write to /games/g2.jar.");
}

TEST_F(FrmBatchTest, AddRemoveAndClear) {
  RunModal([&] {
    AddFiles({"/g/a.jar", "/g/b.txt"});
    AddFiles({"/g/a.jar"});
    // Each Add appends its files in order, and a path added twice appears twice.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"/g/a.jar", "/g/b.txt", "/g/a.jar"}));
    // Each Add opens one dialog that allows several files, with a jar filter first and an
    // all-files filter second.
    ASSERT_EQ(file_dialogs_.requests.size(), 2u);
    EXPECT_EQ(file_dialogs_.requests[0].title, "Add Jar files");
    EXPECT_TRUE(file_dialogs_.requests[0].multiple);
    ASSERT_EQ(file_dialogs_.requests[0].filters.size(), 2u);
    EXPECT_EQ(file_dialogs_.requests[0].filters[0].pattern, "*.jar");
    EXPECT_EQ(file_dialogs_.requests[0].filters[1].pattern, "*.*");

    Click("btnDel");
    // Delete with nothing selected shows an error box and removes nothing.
    EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Ничего не выбрано!"});
    EXPECT_EQ(ui_.boxes[0].title, "Error");
    EXPECT_EQ(Lines().size(), 3u);

    const QRect second = List().visualItemRect(List().item(1));
    // A click in the viewport on the second row's rectangle selects that row, so the next Delete
    // removes /g/b.txt.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, second.center());
    Click("btnDel");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"/g/a.jar", "/g/a.jar"}));
    EXPECT_EQ(ui_.boxes.size(), 1u);

    // Duplicates stay and are patched twice.
    Click("btnStart");
    EXPECT_EQ(jobs_.patched, (std::vector<std::string>{"/g/a.jar", "/g/a.jar"}));

    AddFiles({"/g/c.jar"});
    Click("btnClear");
    EXPECT_TRUE(Lines().empty());
  });
}

TEST_F(FrmBatchTest, DropsTakeExistingJarFiles) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "folder");
  for (const char* name : {"game.JAR", "game.jar", "a.txt", "b.txt", "c.txt"}) testing::WriteFile(dir / name, "x");
  auto path = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    const char* name;
    std::vector<std::string> dropped;
    bool confirm_drop;
    platform::DialogResult answer;
    size_t questions;
    std::vector<std::string> lines;
  };
  // Only an existing file ending in lowercase .jar is taken, while the folder and game.JAR are
  // left out. With ConfirmDrop set, the question is asked once per drop, even when nothing dropped
  // qualifies. Answering No adds nothing.
  const Case cases[] = {
      {"asked", {path("folder"), path("game.JAR"), path("game.jar")}, true, platform::DialogResult::kYes, 1,
       {path("game.jar")}},
      {"not asked", {path("folder"), path("game.JAR"), path("game.jar")}, false, platform::DialogResult::kYes, 0,
       {path("game.jar")}},
      {"text files", {path("a.txt"), path("b.txt"), path("c.txt")}, true, platform::DialogResult::kYes, 1, {}},
      {"answered no", {path("game.jar")}, true, platform::DialogResult::kNo, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is changed after the window was built and still takes effect, so the window
    // reads it when a drop arrives.
    settings_.ConfirmDrop = c.confirm_drop;
    ui_.boxes.clear();
    ui_.box_answers = {c.answer};
    RunModal([&] {
      Click("btnClear");
      EXPECT_TRUE(window_.acceptDrops());
      QMimeData data;
      QList<QUrl> urls;
      for (const std::string& p : c.dropped) urls << QUrl::fromLocalFile(QString::fromStdString(p));
      data.setUrls(urls);
      // The drag-enter must be accepted, or the drop that follows would not be a normal drag.
      QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window_, &enter);
      EXPECT_TRUE(enter.isAccepted());
      QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window_, &drop);
      EXPECT_TRUE(ui_.boxes.empty());  // nothing is asked inside the drag itself
      // processEvents runs the work the drop queued, and that is when the question is asked and
      // the list is filled.
      QCoreApplication::processEvents();
      EXPECT_EQ(Lines(), c.lines);
    });
    ASSERT_EQ(ui_.boxes.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(ui_.boxes[0].text, "Принять файл(ы)?");
      EXPECT_EQ(ui_.boxes[0].title, "Confirm");
    }
  }
}

// PushCaptions copies the texts into the window's captions. The batch caption then becomes the
// prefix of the gauge percentage, and btnCancel uses the stop text during a run and the close text
// otherwise.
TEST_F(FrmBatchTest, CaptionsFollowTheLanguage) {
  using config::LangKey;
  const std::pair<LangKey, const char*> english[] = {
      {LangKey::kBatchBatchProcessCaption, "Batch processing"}, {LangKey::kBatchAddFiles, "Add files"},
      {LangKey::kBatchFile, "File"},   {LangKey::kBatchBatch, "Batch"},  {LangKey::kGeneralClose, "Close"},
      {LangKey::kGeneralStop, "Stop"}, {LangKey::kBatchStart, "Start"},
  };
  for (const auto& [key, text] : english) texts_.Set(key, text);
  config::PushCaptions(texts_, window_);
  EXPECT_EQ(window_.windowTitle(), "Batch processing");
  EXPECT_EQ(Caption("btnAdd"), "Add files");
  EXPECT_EQ(Caption("btnStart"), "Start");
  EXPECT_EQ(Caption("btnCancel"), "Close");
  EXPECT_EQ(Shown("gFile"), "File");
  std::vector<std::string> seen;
  jobs_.on_job = [&](const std::string&) { seen.push_back(Caption("btnCancel")); };
  ui_.on_pump = [&] { seen.push_back(Shown("gBatch")); };
  RunModal([&] {
    AddFiles(Paths(3));
    Click("btnStart");
  });
  // With three files, 1/3 = 33.3 shows 33 and 2/3 = 66.7 shows 67. Each job sees the stop caption
  // before its pump runs.
  EXPECT_EQ(seen, (std::vector<std::string>{"Stop", "Batch: 33%", "Stop", "Batch: 67%", "Stop", "Batch: 100%"}));
  EXPECT_EQ(Caption("btnCancel"), "Close");
}

TEST_F(FrmBatchTest, EscapeStopsARunAndClosesAnIdleWindow) {
  jobs_.on_job = [&](const std::string& path) {
    // Escape during the first job stops the run just as Cancel does, and the window stays visible.
    if (path == Paths(3)[0]) QTest::keyClick(&window_, Qt::Key_Escape);
  };
  bool visible_after_stop = false;
  EXPECT_TRUE(RunModal([&] {
    AddFiles(Paths(3));
    Click("btnStart");
    visible_after_stop = window_.isVisible();
    // The second Escape, sent while the window is idle, closes the window.
    QTest::keyClick(&window_, Qt::Key_Escape);
  }));
  EXPECT_TRUE(visible_after_stop);
  EXPECT_EQ(jobs_.patched, std::vector<std::string>{Paths(3)[0]});
}

TEST_F(FrmBatchTest, TableIsSound) { EXPECT_EQ(CheckWindowLayout(kFrmBatchLayout), std::vector<std::string>{}); }

TEST_F(FrmBatchTest, PanelsGaugeFramesAndButtonsWhereTheTablePutsThem) {
  const QImage image = window_.grab().toImage();
  ASSERT_EQ(image.size(), QSize(437, 384));
  const QColor accent = ToQColor(kAccentColor);
  const QColor panel = ToQColor(kPanelColor);
  // For each panel, outline and flat button in the table, the four corners plus the middle of the
  // bottom edge and of the right edge must all be accent-coloured.
  for (const ControlLayout& c : kFrmBatchControls) {
    if (c.kind != ControlKind::kPanel && c.kind != ControlKind::kOutline && c.kind != ControlKind::kFlatButton) {
      continue;
    }
    SCOPED_TRACE(std::string(c.name));
    const ControlRect& r = c.rect;
    const int right = r.left + r.width - 1;
    const int bottom = r.top + r.height - 1;
    for (auto [x, y] : {std::pair{r.left, r.top}, {right, r.top}, {r.left, bottom}, {right, bottom},
                        {r.left + r.width / 2, bottom}, {right, r.top + r.height / 2}}) {
      EXPECT_EQ(QColor(image.pixel(x, y)), accent) << x << "," << y;
    }
  }
  // Inside a gauge frame: one pixel of panel, then the idle gauge in the panel colour.
  EXPECT_EQ(QColor(image.pixel(17, 281)), panel);
  EXPECT_EQ(QColor(image.pixel(18, 282)), panel);
  // x = 417 is 18 + 400 - 1, the far column of a 400-pixel gauge that starts at column 18.
  EXPECT_EQ(QColor(image.pixel(417, 301)), panel);
}

TEST_F(FrmBatchTest, FileNamesWithPercentSignsShowUnchanged) {
  std::string shown;
  jobs_.on_job = [&](const std::string&) { shown = Shown("gFile"); };
  RunModal([&] {
    AddFiles({"/g/100%d.jar"});
    Click("btnStart");
  });
  // The percent signs do not act as a format in the gauge text.
  EXPECT_EQ(shown, "100%d.jar");
}

}  // namespace
}  // namespace tallwick::app

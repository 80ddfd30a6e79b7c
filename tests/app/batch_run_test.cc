/*
 * Tests TBatchRun, which walks a list of archive paths, hands each to a BatchHost to patch, and
 * reports through a recording UI. The fixture connects one set of language texts, a RecordingUi
 * and a RecordingHost to a single run. The host's on_patch hook and the UI's on_pump hook let a
 * test act in the middle of a run, for example to click Cancel or edit the list, and check the
 * state at that moment. ExpectIdle describes the state a run must return to however it ends:
 * complete, stopped, empty or failed.
 */
#include "app/batch_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace tallwick::app {
namespace {

using config::LangKey;

// Patches nothing: records the paths and the batch gauge after each file.
class RecordingHost : public BatchHost {
 public:
  // The path is recorded before the hook runs, so a hook that throws still leaves its path
  // counted; JobErrorEndsTheRunWithTheWindowIdle relies on this and expects three paths after the
  // third one fails.
  bool PatchArchive(const std::string& path) override {
    patched.push_back(path);
    if (on_patch) on_patch(path);
    return true;
  }
  void BatchChanged() override { ++changes; }

  std::vector<std::string> patched;
  std::function<void(const std::string&)> on_patch;
  int changes = 0;
};

class BatchRunTest : public ::testing::Test {
 protected:
  // Gives "/games/g1.jar" up to "/games/g<count>.jar". Tests call it again to build expected
  // lists, and equal counts always give equal vectors.
  std::vector<std::string> Paths(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) paths.push_back("/games/g" + std::to_string(i) + ".jar");
    return paths;
  }
  // The list is empty, the caption and file text are back to their resting texts, both gauges are
  // 0 and the batch maximum is 100.
  void ExpectIdle() {
    EXPECT_FALSE(run_.BatchRunning());
    EXPECT_FALSE(run_.StopRequested());
    EXPECT_TRUE(run_.Files().empty());
    EXPECT_EQ(run_.CancelCaption(), "Закрыть");
    EXPECT_EQ(run_.Gauges().file_text, "Файл");
    EXPECT_EQ(run_.Gauges().file_progress, 0);
    EXPECT_EQ(run_.Gauges().batch_progress, 0);
    EXPECT_EQ(run_.Gauges().batch_max, 100);
  }

  config::TLangTexts texts_;
  testing::RecordingUi ui_;
  RecordingHost host_;
  // Declared after texts_, ui_ and host_, so those members are already constructed when run_ is
  // built from them.
  TBatchRun run_{texts_, ui_, host_};
};

TEST_F(BatchRunTest, CompleteRunCountsFilesAndResetsWithTheBox) {
  run_.AddFiles(Paths(8));
  std::vector<int> progress_seen;
  // Each pump sees batch_max equal to the file count and a progress already advanced past the
  // finished file, so eight files give 1 to 8.
  ui_.on_pump = [&] {
    EXPECT_TRUE(run_.BatchRunning());
    EXPECT_EQ(run_.CancelCaption(), "Остановить");
    EXPECT_EQ(run_.Gauges().batch_max, 8);
    progress_seen.push_back(run_.Gauges().batch_progress);
  };
  // The gauge's file text already shows the file name when the host starts patching that file.
  host_.on_patch = [&](const std::string& path) {
    EXPECT_EQ(run_.Gauges().file_text, std::string(FileNameOf(path)));
  };
  run_.Start();
  EXPECT_EQ(host_.patched, Paths(8));
  EXPECT_EQ(progress_seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Обработка завершена!"});
  EXPECT_EQ(ui_.boxes[0].title, "Information");
  ExpectIdle();
}

TEST_F(BatchRunTest, StartWithAnEmptyListDoesNothing) {
  run_.Start();
  EXPECT_TRUE(host_.patched.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  ExpectIdle();
  // When no run is going, Cancel returns true, meaning the window may close. During a run it
  // returns false, as the next test checks.
  EXPECT_TRUE(run_.Cancel());
}

TEST_F(BatchRunTest, StopDuringTheSecondOfFiveFinishesItAndResetsWithoutTheBox) {
  run_.AddFiles(Paths(5));
  host_.on_patch = [&](const std::string& path) {
    // A stop clicked during the second file lets that file finish and starts no later one, and no
    // completion box is shown.
    if (path == Paths(5)[1]) {
      EXPECT_FALSE(run_.Cancel());  // the click during file 2
    }
  };
  run_.Start();
  EXPECT_EQ(host_.patched, (std::vector<std::string>{Paths(5)[0], Paths(5)[1]}));
  EXPECT_TRUE(ui_.boxes.empty());
  ExpectIdle();
}

// Each added path is appended, so duplicates stay in the list and are patched once per entry.
TEST_F(BatchRunTest, DuplicatesArePatchedTwice) {
  run_.AddFiles({"/g/a.jar"});
  run_.AddFiles({"/g/a.jar", "/g/b.txt"});
  EXPECT_EQ(run_.Files(), (std::vector<std::string>{"/g/a.jar", "/g/a.jar", "/g/b.txt"}));
  run_.Start();
  EXPECT_EQ(host_.patched, (std::vector<std::string>{"/g/a.jar", "/g/a.jar", "/g/b.txt"}));
}

TEST_F(BatchRunTest, JobErrorEndsTheRunWithTheWindowIdle) {
  run_.AddFiles(Paths(4));
  host_.on_patch = [&](const std::string& path) {
    // The exception leaves Start, yet the run still resets to idle.
    if (path == Paths(4)[2]) throw std::runtime_error("Unable to write to g3.jar");
  };
  EXPECT_THROW(run_.Start(), std::runtime_error);
  EXPECT_EQ(host_.patched.size(), 3u);
  EXPECT_TRUE(ui_.boxes.empty());
  ExpectIdle();
  EXPECT_TRUE(run_.Cancel());  // the window can be closed again
}

TEST_F(BatchRunTest, ListButtonsDoNothingDuringARun) {
  run_.AddFiles(Paths(2));
  // During a run, AddFiles, ClearList, RemoveSelected and a nested Start all leave the list as it
  // was. RemoveSelected does not raise the "nothing selected" box there either.
  host_.on_patch = [&](const std::string&) {
    run_.AddFiles({"/g/late.jar"});
    run_.ClearList();
    run_.RemoveSelected(0);
    run_.Start();  // not re-entered
    EXPECT_EQ(run_.Files(), Paths(2));
  };
  run_.Start();
  EXPECT_EQ(host_.patched, Paths(2));
  EXPECT_TRUE(ui_.CountBoxes("Ничего не выбрано!") == 0);
}

TEST_F(BatchRunTest, RemoveNeedsASelectedLine) {
  run_.AddFiles(Paths(3));
  // std::nullopt means no line is selected: an error box is shown and the list is unchanged.
  run_.RemoveSelected(std::nullopt);
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"Ничего не выбрано!"});
  EXPECT_EQ(ui_.boxes[0].title, "Error");
  EXPECT_EQ(run_.Files(), Paths(3));
  run_.RemoveSelected(1);
  EXPECT_EQ(run_.Files(), (std::vector<std::string>{Paths(3)[0], Paths(3)[2]}));
  run_.ClearList();
  EXPECT_TRUE(run_.Files().empty());
}

TEST(BatchPathsTest, FileNameAndExtensionRules) {
  struct Case {
    const char* path;
    const char* name;
    bool jar;
  };
  // Only a lower-case ".jar" at the end of the last path part counts. The name is the text after
  // the last slash, or the whole path when there is no slash.
  const Case cases[] = {
      {"/a/game.jar", "game.jar", true},  {"/a/GAME.JAR", "GAME.JAR", false},
      {"/a/game.Jar", "game.Jar", false}, {"/a.jar/game", "game", false},
      {"/a/g.tar.jar", "g.tar.jar", true}, {"game.jar", "game.jar", true},
      {"/a/game.jar.txt", "game.jar.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNameOf(c.path), c.name);
    EXPECT_EQ(HasJarExtension(c.path), c.jar);
  }
  // Each percent sign is doubled.
  EXPECT_EQ(LiteralGaugeText("100%.jar"), "100%%.jar");
}

TEST_F(BatchRunTest, DropRules) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "folder.jar");
  for (const char* name : {"game.JAR", "game.jar", "a.txt", "b.txt", "c.txt"}) testing::WriteFile(dir / name, "x");
  const std::string folder = (dir / "folder.jar").string();
  const std::string upper = (dir / "game.JAR").string();
  const std::string jar = (dir / "game.jar").string();
  const std::string missing = (dir / "gone.jar").string();
  std::vector<std::string> texts{(dir / "a.txt").string(), (dir / "b.txt").string(), (dir / "c.txt").string()};
  struct Case {
    const char* name;
    std::vector<std::string> dropped;
    bool confirm_drop;
    platform::DialogResult answer;
    int questions;
    std::vector<std::string> appended;
  };
  // Folders, upper-case extensions, missing files and non-jar files are skipped. The question is
  // asked whenever confirm_drop is set, even if nothing qualifies. Answering No appends nothing.
  const Case cases[] = {
      {"folder, upper case, jar; asked", {folder, upper, jar}, true, platform::DialogResult::kYes, 1, {jar}},
      {"folder, upper case, jar; not asked", {folder, upper, jar}, false, platform::DialogResult::kYes, 0, {jar}},
      {"three text files; asked", texts, true, platform::DialogResult::kYes, 1, {}},
      {"answered no", {jar}, true, platform::DialogResult::kNo, 1, {}},
      {"missing file, then the jar twice", {missing, jar, jar}, false, platform::DialogResult::kYes, 0, {jar, jar}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingUi ui;
    // One queued answer is used for the confirmation box, if one is asked.
    ui.box_answers.push_back(c.answer);
    RecordingHost host;
    TBatchRun run(texts_, ui, host);
    run.Drop(c.dropped, c.confirm_drop);
    ASSERT_EQ(static_cast<int>(ui.boxes.size()), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(ui.boxes[0].text, "Принять файл(ы)?");
      EXPECT_EQ(ui.boxes[0].title, "Confirm");
    }
    EXPECT_EQ(run.Files(), c.appended);
  }
}

TEST_F(BatchRunTest, FilesDroppedDuringARunAreNotPatchedAndGoWithTheList) {
  testing::TempDir dir;
  testing::WriteFile(dir / "late.jar", "x");
  run_.AddFiles(Paths(2));
  host_.on_patch = [&](const std::string& path) {
    // A file dropped mid-run is not patched, and the list is cleared along with it when the run
    // ends.
    if (path == Paths(2)[0]) run_.Drop({(dir / "late.jar").string()}, false);
  };
  run_.Start();
  EXPECT_EQ(host_.patched, Paths(2));
  ExpectIdle();
}

}  // namespace
}  // namespace tallwick::app

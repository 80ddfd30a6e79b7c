// Replacements under a journal and locked scratch folders: what a later run
// finishes, removes or leaves alone.
#include "platform/file_replacement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/scratch_folder.h"
#include "tests/support/temp_dir.h"

namespace tallwick::platform {
namespace {

using tallwick::testing::ReadFile;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The id of a process that has ended.
pid_t EndedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A run killed with its journal written: the files it had made beside the
// targets, and the journal itself, as the killed process left them.
TEST(FileReplacementTest, AJournalOfAKilledRunIsFinishedOrUndone) {
  struct Case {
    std::string name;
    int renames_made;               // of the two, before the kill
    std::string descriptor_folder;  // relative to the jar's
    std::string jar, jad;           // afterwards
  };
  const Case cases[] = {
      {"before the first rename", 0, ".", "old jar", "old jad"},
      {"between the renames", 1, ".", "new jar", "new jad"},
      {"after both renames", 2, ".", "new jar", "new jad"},
      {"before the first rename, descriptor elsewhere", 0, "other", "old jar", "old jad"},
      {"between the renames, descriptor elsewhere", 1, "other", "new jar", "new jad"},
  };
  const pid_t dead = EndedProcess();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path jad_folder = dir / c.descriptor_folder;
    WriteFile(dir / "game.jar", "old jar");
    WriteFile(jad_folder / "game.jad", "old jad");
    std::string tag = ".tallwick-" + std::to_string(dead) + "-";
    std::vector<Rename> renames = {{dir / (".game.jar" + tag + "1.new"), dir / "game.jar"},
                                   {jad_folder / (".game.jad" + tag + "2.jad"), jad_folder / "game.jad"}};
    WriteFile(renames[0].from, "new jar");
    WriteFile(renames[1].from, "new jad");
    {
      // Written as a run writes it; the run's end lets its lock go.
      Journal journal(renames);
      for (int i = 0; i < c.renames_made; ++i) fs::rename(renames[i].from, renames[i].to);
    }
    ASSERT_TRUE(fs::exists(Journal::PathFor(dir / "game.jar")));
    // The descriptor's folder is the one the next run looks at first.
    RecoverFolder(jad_folder);
    RecoverFolder(dir.path());
    EXPECT_EQ(ReadFile(dir / "game.jar"), c.jar);
    EXPECT_EQ(ReadFile(jad_folder / "game.jad"), c.jad);
    if (c.descriptor_folder == ".") {
      EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"game.jar", "game.jad"}));
    } else {
      EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"game.jar", "other"}));
      EXPECT_EQ(Names(jad_folder), (std::set<std::string>{"game.jad"}));
    }
  }
}

TEST(FileReplacementTest, OnlyTemporariesOfEndedRunsAreRemoved) {
  TempDir dir;
  const pid_t dead = EndedProcess();
  WriteFile(dir / (".game.jar.tallwick-" + std::to_string(dead) + "-7.new"), "partial");
  WriteFile(dir / (".game.jar.tallwick-" + std::to_string(dead) + "-8.jnl"), "partial");
  // The packing engine's own temporary, named after the name reserved for it.
  WriteFile(dir / (".game.jar.tallwick-" + std::to_string(dead) + "-9.new.Xa3kQ9"), "partial");
  WriteFile(dir / ".game.jar.tallwick-notapid-1.new", "not ours");
  WriteFile(dir / "game.jar", "the user's");
  {
    // A live run's temporary and journal stay, and so does a name it reserved
    // for the packing engine, before and after it took the file over.
    PendingFile live(dir / "other.jar", "new");
    PendingFile packed(dir / "other.jar", "new", PendingFile::ForAnotherWriter{});
    EXPECT_FALSE(fs::exists(packed.path()));
    WriteFile(packed.path(), "packed");
    WriteFile(packed.path().string() + ".Zq81Lm", "being packed");
    Journal journal({{live.path(), dir / "other.jar"}});
    RecoverFolder(dir.path());
    EXPECT_TRUE(fs::exists(packed.path()));
    EXPECT_TRUE(fs::exists(packed.path().string() + ".Zq81Lm"));
    packed.Adopt();
    RecoverFolder(dir.path());
    EXPECT_EQ(ReadFile(packed.path()), "packed");
    fs::remove(packed.path().string() + ".Zq81Lm");
    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_TRUE(fs::exists(Journal::PathFor(dir / "other.jar")));
    journal.Finish();
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"game.jar", ".game.jar.tallwick-notapid-1.new"}));
}

TEST(FileReplacementTest, APendingFileTakesANameOnlyWhenFree) {
  TempDir dir;
  WriteFile(dir / "game.jar.bak", "older");
  {
    PendingFile copy(dir / "game.jar.bak", "bak");
    copy.Write("newer");
    copy.Sync();
    EXPECT_FALSE(copy.MoveToNew(dir / "game.jar.bak"));
  }
  EXPECT_EQ(ReadFile(dir / "game.jar.bak"), "older");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"game.jar.bak"});
}

TEST(ScratchFolderTest, OnlyFoldersWhoseLockIsFreeAreRemoved) {
  TempDir dir;
  fs::path root = dir / "scratch";
  std::optional<ScratchFolder> live(root);
  WriteFile(live->path() / "temp" / "a.class", "x");
  fs::create_directories(root / "job-left" / "temp");
  WriteFile(root / "job-left" / "temp" / "b.class", "y");
  fs::create_directory(root / "other");
  RemoveStaleScratchFolders(root);
  EXPECT_EQ(Names(root), (std::set<std::string>{live->path().filename().string(), "other"}));
  fs::path path = live->path();
  live.reset();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tallwick::platform

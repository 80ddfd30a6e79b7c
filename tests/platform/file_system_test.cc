/*
 * Checks the file helpers: copying that never overwrites, existence tests, creating and deleting,
 * renaming, sizes, folder listings with attribute flags, and the program's own path.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_dir.h"

namespace tallwick::platform {
namespace {

using tallwick::testing::ReadFile;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

TEST(FileSystem, CopyNeverOverwrites) {
  TempDir dir;
  WriteFile(dir / "a", "first");
  WriteFile(dir / "b", "second");
  // The copy fails when the target exists, and the target keeps its content.
  EXPECT_FALSE(CopyFileNoOverwrite(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFile(dir / "b"), "second");
  EXPECT_TRUE(CopyFileNoOverwrite(dir / "a", dir / "c"));
  EXPECT_EQ(ReadFile(dir / "c"), "first");
}

TEST(FileSystem, ExistsDeleteRenameAndFolders) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(FolderExists(dir / "f"));
  EXPECT_TRUE(CreateFolder(dir / "sub"));
  // Creating a folder that is already there reports false.
  EXPECT_FALSE(CreateFolder(dir / "sub"));
  EXPECT_TRUE(FolderExists(dir / "sub"));
  // DeleteFile refuses a folder.
  EXPECT_FALSE(DeleteFile(dir / "sub"));
  // A rename can move the file into another folder.
  EXPECT_TRUE(RenameFile(dir / "f", dir / "sub" / "g"));
  EXPECT_FALSE(FileExists(dir / "f"));
  EXPECT_EQ(FileSize(dir / "sub" / "g"), 1);
  EXPECT_TRUE(DeleteFile(dir / "sub" / "g"));
  // A missing file reports size -1.
  EXPECT_EQ(FileSize(dir / "sub" / "g"), -1);
}

TEST(FileSystem, DeleteFolderTreeRemovesLinksNotTheirTargets) {
  TempDir dir;
  WriteFile(dir / "outside" / "keep.txt", "precious");
  WriteFile(dir / "tree" / "a" / "b.txt", "x");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "tree" / "link");
  // The link inside the tree is removed as a link, so the folder it points to survives.
  EXPECT_TRUE(DeleteFolderTree(dir / "tree"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
  EXPECT_EQ(ReadFile(dir / "outside" / "keep.txt"), "precious");
}

TEST(FileSystem, ListFolderDescribesEntriesWithoutFollowingLinks) {
  TempDir dir;
  WriteFile(dir / "file.bin", "12345");
  WriteFile(dir / ".hidden", "");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_directory_symlink(dir / "folder", dir / "link");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListFolder(dir.path(), entries));
  ASSERT_EQ(entries.size(), 4u);
  auto find = [&](const std::string& name) {
    return *std::find_if(entries.begin(), entries.end(), [&](const DirEntry& e) { return e.name == name; });
  };
  EXPECT_EQ(find("file.bin").attr, kAttrArchive);
  EXPECT_EQ(find("file.bin").size, 5);
  // A name starting with a dot adds the hidden flag to the archive flag.
  EXPECT_EQ(find(".hidden").attr, kAttrArchive | kAttrHidden);
  EXPECT_EQ(find("folder").attr, kAttrDirectory);
  // A link to a folder is not reported as a folder, because links are not followed.
  EXPECT_EQ(find("link").attr & kAttrDirectory, 0);
  EXPECT_GE(find("file.bin").last_write_time.year, 2000);

  std::vector<DirEntry> none;
  EXPECT_FALSE(ListFolder(dir / "missing", none));
}

TEST(FileSystem, ProgramFolderHoldsTheRunningExecutable) {
  EXPECT_TRUE(FileExists(ProgramPath()));
  EXPECT_EQ(ProgramPath().parent_path(), ProgramFolder());
}

}  // namespace
}  // namespace tallwick::platform

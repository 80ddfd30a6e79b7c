/*
 * Tests TFileFinder, a folder walker that reports matching entries through callbacks. Each test
 * builds a tree under a TempDir, then sets masks, attribute options, filters and a root path on a
 * finder. It runs Execute and checks what a Recorder captured from OnFileFound, OnChangeFolder and
 * OnStatistics. Together the tests fix the breadth-first order, the trailing separator on reported
 * paths, attribute selection, date and size filters, lazy mask errors, failure on folders that
 * cannot be listed, and that links are never entered. Cases that depend on permissions run inside
 * RunUnprivilegedStatus and compare the int their lambda returns.
 */
#include "store/file_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using tallwick::testing::RunUnprivilegedStatus;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// Records everything a finder reports.
struct Recorder {
  // In these walks Path ends in '/', so each string is the full path of the entry, which Relative
  // can strip back to a root-relative name.
  std::vector<std::string> found;  // Path + Name
  std::vector<TFileInfo> infos;
  std::vector<std::string> folders;
  // Tests expect exactly one entry per Execute, whether the walk succeeds or fails.
  std::vector<TStatistics> stats;

  // Attaching overwrites the finder's three callbacks, so a later Attach on another Recorder takes
  // the events away from this one. The lambdas hold this and finder, so both must outlive every
  // Execute that fires them.
  void Attach(TFileFinder& finder) {
    finder.OnFileFound = [this, &finder](TFileFinder& sender, const TFileInfo& info) {
      // The sender must be the very finder the callback was set on, not a copy of it.
      EXPECT_EQ(&sender, &finder);
      found.push_back(info.Path + info.Name);
      infos.push_back(info);
    };
    finder.OnChangeFolder = [this](TFileFinder&, const std::string& path) { folders.push_back(path); };
    finder.OnStatistics = [this](TFileFinder&, const TStatistics& s) { stats.push_back(s); };
  }
  // Names relative to `root`.
  std::vector<std::string> Relative(const fs::path& root) const {
    std::vector<std::string> out;
    const std::string prefix = root.string() + "/";
    // Example: root "/tmp/x" turns "/tmp/x/sub/b.class" into "sub/b.class". A path outside the
    // root is kept whole, so a stray entry shows up in full in a failed expectation.
    for (const std::string& f : found) out.push_back(f.substr(0, prefix.size()) == prefix ? f.substr(prefix.size()) : f);
    return out;
  }
};

// The finder as the patch job sets it up: every file below a folder.
TSearchOptions JobOptions() {
  // Same as the finder's defaults minus okLookForDirectory, so plain folders are walked into but
  // not reported.
  return {okIncludeSubfolder,  okLookForReadOnlyFile, okLookForHiddenFile,
          okLookForSystemFile, okLookForArchiveFile,  okLookForAnyFile};
}

void SetTimes(const fs::path& path, std::time_t access, std::time_t write) {
  // Index 0 is the access time and index 1 the modification time, both in whole seconds.
  // AT_SYMLINK_NOFOLLOW would act on a link itself, but the callers only pass regular files.
  struct timespec times[2] = {{access, 0}, {write, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Noon of a local date.
std::time_t LocalNoon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Noon keeps the result on the intended calendar day even if a daylight-saving shift moves it by
  // an hour, and tm_isdst = -1 lets mktime decide whether DST applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

platform::CalendarTime Date(int year, int month, int day) {
  return platform::ToLocalCalendarTime(LocalNoon(year, month, day), 0);
}

TEST(FileFinder, Defaults) {
  TFileFinder finder;
  // The defaults include okLookForDirectory, which JobOptions leaves out.
  EXPECT_EQ(finder.Version(), "TFileFinder v1.02");
  EXPECT_EQ(finder.SearchOptions(), (TSearchOptions{okIncludeSubfolder, okLookForReadOnlyFile, okLookForHiddenFile,
                                                    okLookForSystemFile, okLookForDirectory, okLookForArchiveFile,
                                                    okLookForAnyFile}));
  EXPECT_TRUE(finder.FilterKind().empty());
  EXPECT_EQ(finder.DateFilterFileAccess(), dfakAnyFiles);
  EXPECT_EQ(finder.DateFilterKind(), dfkSame);
  const platform::CalendarTime today = platform::ToLocalCalendarTime(std::time(nullptr), 0);
  // Both date bounds default to today. Only single fields are compared, not the whole calendar
  // time.
  EXPECT_EQ(finder.DateFilterFirstDate().day, today.day);
  EXPECT_EQ(finder.DateFilterSecondDate().year, today.year);
  EXPECT_EQ(finder.SizeFilterKind(), sfkSmallerOrEqualTo);
  EXPECT_EQ(finder.SizeFilterSize(), 0);
  EXPECT_THAT(finder.ExcludedFiles(), IsEmpty());
  // The default mask needs a dot in the name, as StarDotStarNeedsADotAndReportsDirectories shows.
  EXPECT_THAT(finder.FileNames(), ElementsAre("*.*"));
  EXPECT_EQ(finder.RootPath(), "./");
  EXPECT_FALSE(finder.OnFileFound);
}

// The tree has five folders (root, sub, other, empty, sub/deep). Only four of them hold a matching
// file: notes.txt fails the mask and empty holds nothing.
TEST(FileFinder, WalksBreadthFirstWithTrailingSeparators) {
  TempDir dir;
  const fs::path root = dir / "root";
  WriteFile(root / "a.class", "a");
  WriteFile(root / "sub" / "b.class", "bb");
  WriteFile(root / "sub" / "deep" / "d.class", "dddd");
  // The upper-case extension still matches "*.class", so masks ignore case.
  WriteFile(root / "other" / "c.CLASS", "ccc");
  WriteFile(root / "other" / "notes.txt", "x");
  fs::create_directories(root / "empty");

  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetSearchOptions(JobOptions());
  finder.SetFileNames({"*.class"});
  // The root's separator is added by the finder: the reported Path of a.class is root + "/".
  finder.SetRootPath(root.string());  // no trailing separator
  ASSERT_TRUE(finder.Execute());

  const std::vector<std::string> found = rec.Relative(root);
  ASSERT_THAT(found, UnorderedElementsAre("a.class", "sub/b.class", "other/c.CLASS", "sub/deep/d.class"));
  // Depth by depth: the root's file first, the deepest last.
  EXPECT_EQ(found.front(), "a.class");
  // Breadth-first: the root level comes first and the depth-two folder is listed last.
  EXPECT_EQ(found.back(), "sub/deep/d.class");

  for (const TFileInfo& info : rec.infos) {
    SCOPED_TRACE(info.Name);
    ASSERT_FALSE(info.Path.empty());
    EXPECT_EQ(info.Path.back(), '/');
    EXPECT_TRUE(fs::exists(info.Path + info.Name));
    // Size is compared as int32_t, the type of TFileInfo::Size; a 32-bit cut is tested in
    // SizeFilterAndLow32Bits.
    EXPECT_EQ(info.Size, static_cast<int32_t>(fs::file_size(info.Path + info.Name)));
    // Regular files carry the archive attribute here, which okLookForArchiveFile selects.
    EXPECT_NE(info.Attr & platform::kAttrArchive, 0);
  }
  EXPECT_EQ(rec.infos.front().Path, root.string() + "/");

  // Folders are entered as queued: the root as given, the others below it.
  ASSERT_EQ(rec.folders.size(), 5u);
  // The root is reported exactly as given, without a separator. The later folders are joined below
  // it, which is why the last one reads root + "/sub/deep".
  EXPECT_EQ(rec.folders[0], root.string());
  EXPECT_EQ(rec.folders.back(), root.string() + "/sub/deep");

  ASSERT_EQ(rec.stats.size(), 1u);
  EXPECT_EQ(rec.stats[0].FilesFound, 4);
  // FoldersWithFiles counts the root, sub, other and sub/deep. DirectoriesFound stays 0 because
  // JobOptions does not report folders.
  EXPECT_EQ(rec.stats[0].FoldersWithFiles, 4);
  EXPECT_EQ(rec.stats[0].DirectoriesFound, 0);
  EXPECT_GE(rec.stats[0].ElapsedMs, 0);
}

// Without okIncludeSubfolder only the root is read, and a root given with a trailing separator is
// used as is, so the path has no doubled separator.
TEST(FileFinder, RootWithSeparatorAndNoSubfolders) {
  TempDir dir;
  WriteFile(dir / "a.class", "a");
  WriteFile(dir / "sub" / "b.class", "b");
  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetSearchOptions(TSearchOptions{okLookForArchiveFile, okLookForAnyFile});
  finder.SetFileNames({"*.class"});
  finder.SetRootPath(dir.path().string() + "/");
  ASSERT_TRUE(finder.Execute());
  EXPECT_THAT(rec.found, ElementsAre(dir.path().string() + "/a.class"));
  EXPECT_THAT(rec.folders, ElementsAre(dir.path().string() + "/"));
}

// Under "*.*" README is skipped for lacking a dot, yet the dotless folder is reported as a
// directory. Statistics count the two files and the one directory separately.
TEST(FileFinder, StarDotStarNeedsADotAndReportsDirectories) {
  TempDir dir;
  WriteFile(dir / "README", "r");
  WriteFile(dir / "README.txt", "r");
  WriteFile(dir / "Russian.LNG", "l");
  fs::create_directories(dir / "folder");

  TFileFinder finder;  // defaults: every attribute, directories too
  Recorder rec;
  rec.Attach(finder);
  finder.SetRootPath(dir.path().string());
  ASSERT_TRUE(finder.Execute());
  EXPECT_THAT(rec.Relative(dir.path()), UnorderedElementsAre("README.txt", "Russian.LNG", "folder"));
  EXPECT_EQ(rec.stats.at(0).FilesFound, 2);
  EXPECT_EQ(rec.stats.at(0).DirectoriesFound, 1);
  EXPECT_EQ(rec.stats.at(0).FoldersWithFiles, 1);

  // Directories pass the name test only through the "*.*" entry itself.
  Recorder lng;
  // A new Recorder takes over the callbacks, so rec's vectors keep only the first run.
  lng.Attach(finder);
  finder.SetFileNames({"*.lng"});
  ASSERT_TRUE(finder.Execute());
  // With "*.lng" the folder no longer passes, and the mask still matches the upper-case extension.
  EXPECT_THAT(lng.Relative(dir.path()), ElementsAre("Russian.LNG"));
}

// Every name has a dot because the default "*.*" mask stays in force. Each case runs on a fresh
// finder, so the options of one case never leak into the next.
TEST(FileFinder, AttributeSelection) {
  TempDir dir;
  WriteFile(dir / "plain.txt", "p");
  WriteFile(dir / "locked.txt", "l");
  // Without an owner write bit the file carries the read-only attribute.
  fs::permissions(dir / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
  // The leading dot is what makes this file hidden.
  WriteFile(dir / ".hidden.txt", "h");
  fs::create_directories(dir / "sub.d");
  fs::create_directories(dir / "frozen.d");
  // Owner read and exec keep the folder listable while giving it the read-only attribute, so it is
  // picked up by read-only and by the job's set.
  fs::permissions(dir / "frozen.d", fs::perms::owner_read | fs::perms::owner_exec);

  struct Case {
    const char* label;
    TSearchOptions options;
    std::vector<std::string> expected;
  };
  // No case finds system files, and the archive and any-file cases report the regular files but no
  // folders.
  const Case cases[] = {
      {"read-only", {okLookForReadOnlyFile}, {"locked.txt", "frozen.d"}},
      {"hidden", {okLookForHiddenFile}, {".hidden.txt"}},
      {"system", {okLookForSystemFile}, {}},
      {"directory", {okLookForDirectory}, {"sub.d", "frozen.d"}},
      {"archive", {okLookForArchiveFile}, {"plain.txt", "locked.txt", ".hidden.txt"}},
      {"any file", {okLookForAnyFile}, {"plain.txt", "locked.txt", ".hidden.txt"}},
      // The job's set: no directory option, yet a read-only folder carries a wanted bit.
      {"job", JobOptions(), {"plain.txt", "locked.txt", ".hidden.txt", "frozen.d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TFileFinder finder;
    Recorder rec;
    rec.Attach(finder);
    finder.SetSearchOptions(c.options);
    finder.SetRootPath(dir.path().string());
    ASSERT_TRUE(finder.Execute());
    EXPECT_THAT(rec.Relative(dir.path()), ::testing::UnorderedElementsAreArray(c.expected));
  }
}

// Dates are compared by calendar day in local time. dfkSame and dfkBetween include the given days,
// while dfkBefore and dfkAfter exclude them. dfakAnyFiles passes when any one of the file's times
// meets the condition. The second date only matters for dfkBetween.
TEST(FileFinder, DateFilter) {
  TempDir dir;
  // Accessed 2002-02-02, written 2001-01-01 (creation is today).
  WriteFile(dir / "old.txt", "o");
  // The access and write times differ, so each access kind can be told apart. Creation stays the
  // moment the file was written.
  SetTimes(dir / "old.txt", LocalNoon(2002, 2, 2), LocalNoon(2001, 1, 1));

  struct Case {
    const char* label;
    TDateFilterFileAccess access;
    TDateFilterKind kind;
    platform::CalendarTime first;
    platform::CalendarTime second;
    bool reported;
  };
  const platform::CalendarTime today = platform::ToLocalCalendarTime(std::time(nullptr), 0);
  // "created not before 2001" fails because the creation day is today, not before the first date.
  const Case cases[] = {
      {"written same", dfakModifiedFiles, dfkSame, Date(2001, 1, 1), {}, true},
      {"written same, other day", dfakModifiedFiles, dfkSame, Date(2001, 1, 2), {}, false},
      {"written before", dfakModifiedFiles, dfkBefore, Date(2001, 1, 2), {}, true},
      {"written before, same day", dfakModifiedFiles, dfkBefore, Date(2001, 1, 1), {}, false},
      {"written after", dfakModifiedFiles, dfkAfter, Date(2000, 12, 31), {}, true},
      {"written after, same day", dfakModifiedFiles, dfkAfter, Date(2001, 1, 1), {}, false},
      {"written between, inclusive", dfakModifiedFiles, dfkBetween, Date(2001, 1, 1), Date(2001, 1, 1), true},
      {"written between, outside", dfakModifiedFiles, dfkBetween, Date(2001, 1, 2), Date(2001, 3, 1), false},
      {"opened same", dfakOpenedFiles, dfkSame, Date(2002, 2, 2), {}, true},
      {"opened same, written day", dfakOpenedFiles, dfkSame, Date(2001, 1, 1), {}, false},
      {"created today", dfakCreatedFiles, dfkSame, today, {}, true},
      {"created not before 2001", dfakCreatedFiles, dfkBefore, Date(2001, 1, 2), {}, false},
      {"any: written", dfakAnyFiles, dfkSame, Date(2001, 1, 1), {}, true},
      {"any: opened", dfakAnyFiles, dfkSame, Date(2002, 2, 2), {}, true},
      {"any: none", dfakAnyFiles, dfkSame, Date(2003, 3, 3), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TFileFinder finder;
    Recorder rec;
    rec.Attach(finder);
    finder.SetRootPath(dir.path().string());
    // Only the date filter is on; the default "*.*" mask still admits old.txt.
    finder.SetFilterKind({fkFilterOnDate});
    finder.SetDateFilterFileAccess(c.access);
    finder.SetDateFilterKind(c.kind);
    finder.SetDateFilterFirstDate(c.first);
    finder.SetDateFilterSecondDate(c.second);
    ASSERT_TRUE(finder.Execute());
    EXPECT_EQ(rec.found.size(), c.reported ? 1u : 0u);
  }
}

TEST(FileFinder, SizeFilterAndLow32Bits) {
  TempDir dir;
  WriteFile(dir / "zero.bin", "");
  WriteFile(dir / "ten.bin", std::string(10, 'x'));
  WriteFile(dir / "hundred.bin", std::string(100, 'x'));
  // A sparse file past 4 GiB reports the low 32 bits of its size.
  WriteFile(dir / "huge.bin", "");
  std::error_code ec;
  // (1 << 32) + 5 is 4294967301, whose low 32 bits are 5. The resize can fail on file systems
  // without large sparse files, and then the file is removed so the remaining cases still hold.
  fs::resize_file(dir / "huge.bin", (uint64_t{1} << 32) + 5, ec);
  const bool have_huge = !ec;
  if (!have_huge) fs::remove(dir / "huge.bin");

  struct Case {
    TSizeFilterKind kind;
    int32_t size;
    std::vector<std::string> expected;
  };
  // Both size bounds are inclusive: ten.bin passes at or below 10 and at or above 10. huge.bin
  // counts as 5 bytes, so it lands among the small files.
  std::vector<std::string> small = {"zero.bin", "ten.bin"};
  if (have_huge) small.push_back("huge.bin");  // low bits: 5
  const Case cases[] = {
      {sfkSmallerOrEqualTo, 10, small},
      {sfkBiggerOrEqualTo, 10, {"ten.bin", "hundred.bin"}},
      {sfkBiggerOrEqualTo, 101, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TFileFinder finder;
    Recorder rec;
    rec.Attach(finder);
    finder.SetRootPath(dir.path().string());
    // "*" admits every name; the size filter alone decides.
    finder.SetFileNames({"*"});
    finder.SetFilterKind({fkFilterOnSize});
    finder.SetSizeFilterKind(c.kind);
    finder.SetSizeFilterSize(c.size);
    ASSERT_TRUE(finder.Execute());
    EXPECT_THAT(rec.Relative(dir.path()), ::testing::UnorderedElementsAreArray(c.expected));
  }
  if (have_huge) {
    TFileFinder finder;
    Recorder rec;
    rec.Attach(finder);
    finder.SetRootPath(dir.path().string());
    // FilterKind is empty by default, so no size filter hides the file and the reported Size shows
    // the 32-bit cut directly.
    finder.SetFileNames({"huge.bin"});
    ASSERT_TRUE(finder.Execute());
    ASSERT_EQ(rec.infos.size(), 1u);
    EXPECT_EQ(rec.infos[0].Size, 5);
  }
}

// The masks admit a.class, b.class and c.bak, then exclusions drop b.class by "b*" and c.bak by
// "*.BAK" regardless of case. OnAcceptFile is asked only about what remains. A file it rejects is
// neither reported nor counted in the statistics.
TEST(FileFinder, ExcludedFilesListsAndAcceptEvent) {
  TempDir dir;
  WriteFile(dir / "a.class", "a");
  WriteFile(dir / "b.class", "b");
  WriteFile(dir / "c.bak", "c");
  WriteFile(dir / "d.txt", "d");

  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetRootPath(dir.path().string());
  finder.SetFileNames({"*.class", "*.bak"});
  finder.SetExcludedFiles({"b*", "*.BAK"});
  std::vector<std::string> asked;
  finder.OnAcceptFile = [&](TFileFinder&, const TFileInfo& info) {
    asked.push_back(info.Name);
    return info.Name != "a.class";
  };
  ASSERT_TRUE(finder.Execute());
  EXPECT_THAT(asked, ElementsAre("a.class"));
  EXPECT_THAT(rec.found, IsEmpty());
  EXPECT_EQ(rec.stats.at(0).FilesFound, 0);
  EXPECT_EQ(rec.stats.at(0).FoldersWithFiles, 0);

  // Assigning a list replaces it.
  finder.SetExcludedFiles({});
  finder.OnAcceptFile = nullptr;
  Recorder all;
  all.Attach(finder);
  ASSERT_TRUE(finder.Execute());
  EXPECT_THAT(all.Relative(dir.path()), UnorderedElementsAre("a.class", "b.class", "c.bak"));
}

// A mask is checked only when a name is first tried against it. Masks are tried in order, and a
// match ends the search, so a bad later mask stays silent until some name fails every earlier one.
TEST(FileFinder, InvalidMaskRaisesWhenFirstTried) {
  TempDir dir;
  TFileFinder finder;
  finder.SetRootPath(dir.path().string());
  finder.SetFileNames({"*.class", "[x"});
  // Nothing to try the mask against: no error.
  EXPECT_TRUE(finder.Execute());

  // Names that match the first mask never reach the second.
  WriteFile(dir / "a.class", "a");
  EXPECT_TRUE(finder.Execute());

  // b.txt fails "*.class", so "[x" is tried for the first time and throws.
  WriteFile(dir / "b.txt", "b");
  try {
    finder.Execute();
    ADD_FAILURE() << "no error";
  } catch (const EMaskException& e) {
    EXPECT_STREQ(e.what(), "'[x' is an invalid mask at (3)");
  }

  finder.SetFileNames({"*"});
  // Exclusion masks are checked the same lazy way: every name passes "*" and is then tried against
  // "[]".
  finder.SetExcludedFiles({"[]"});
  EXPECT_THROW(finder.Execute(), EMaskException);
}

// A root that does not exist makes Execute return false. The folder event and the statistics event
// still fire once each, with zero counts.
TEST(FileFinder, MissingRootFailsAfterOneFolder) {
  TempDir dir;
  const std::string missing = (dir / "nowhere").string();
  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetRootPath(missing);
  EXPECT_FALSE(finder.Execute());
  EXPECT_THAT(rec.folders, ElementsAre(missing));
  EXPECT_THAT(rec.found, IsEmpty());
  ASSERT_EQ(rec.stats.size(), 1u);
  EXPECT_EQ(rec.stats[0].FilesFound, 0);
  EXPECT_EQ(rec.stats[0].FoldersWithFiles, 0);
  EXPECT_EQ(rec.stats[0].DirectoriesFound, 0);
}

// An empty root is not replaced by the "./" default. It is entered as the folder "", fails, and
// still yields one statistics event.
TEST(FileFinder, EmptyRootIsNoFolder) {
  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetRootPath("");
  EXPECT_FALSE(finder.Execute());
  EXPECT_THAT(rec.folders, ElementsAre(""));
  EXPECT_THAT(rec.found, IsEmpty());
  EXPECT_EQ(rec.stats.size(), 1u);
}

TEST(FileFinder, UnreadableSubfolderStopsTheWalk) {
  TempDir dir;
  // The folders stay open to everyone so the unprivileged process can reach them.
  fs::permissions(dir.path(), fs::perms::all);
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "closed" / "b.txt", "b");
  WriteFile(dir / "open" / "c.txt", "c");
  fs::permissions(dir / "open", fs::perms::all);
  fs::permissions(dir / "closed", fs::perms::none);
  // 0: false returned, a.txt reported, statistics given.
  const int status = RunUnprivilegedStatus([&] {
    TFileFinder finder;
    Recorder rec;
    rec.Attach(finder);
    finder.SetSearchOptions(JobOptions());
    finder.SetRootPath(dir.path().string());
    if (finder.Execute()) return 1;
    const std::vector<std::string> found = rec.Relative(dir.path());
    if (std::find(found.begin(), found.end(), "a.txt") == found.end()) return 2;
    if (rec.stats.size() != 1 || rec.stats[0].FilesFound < 1) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A folder that can be read but not searched lists names whose kind cannot
// be known: a failed listing, never an empty folder.
TEST(FileFinder, FoldersThatCannotBeSearchedFailTheWalk) {
  // Without exec bits names can be listed but their kinds cannot be read. The finder must treat
  // that as a failure, never as an empty folder.
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* row;
    const char* locked;  // relative to the root; "" is the root itself
    fs::perms mode;
  } cases[] = {
      {"root readable, not searchable", "", read_only},
      {"subfolder readable, not searchable", "sub", read_only},
      {"subfolder without any access", "sub", fs::perms::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path root = dir / "root";
    WriteFile(root / "a.txt", "a");
    WriteFile(root / "sub" / "b.txt", "b");
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "sub", fs::perms::all);
    // Applied after the files are written so the lock does not block their creation. An empty
    // locked part makes root / "" refer to the root folder itself.
    fs::permissions(root / c.locked, c.mode);
    // 0: the walk failed; 1: it reported success.
    const int status = RunUnprivilegedStatus([&] {
      TFileFinder finder;
      finder.SetSearchOptions(JobOptions());
      finder.SetRootPath(root.string());
      return finder.Execute() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
  }
}

// The mask "*" is needed because "linked" and "loop" have no dot. Each link is reported as an
// entry without the directory attribute, and only the root folder is entered, so neither the
// outside tree nor the loop is walked.
TEST(FileFinder, NeverFollowsLinks) {
  TempDir dir;
  const fs::path outside = dir / "outside";
  WriteFile(outside / "precious.class", "keep me");
  WriteFile(outside / "deeper" / "more.class", "keep me too");
  const fs::path root = dir / "scratch";
  WriteFile(root / "game.class", "g");
  fs::create_directory_symlink(outside, root / "linked");
  fs::create_directory_symlink(root, root / "loop");  // a cycle, were it followed
  fs::create_symlink(outside / "precious.class", root / "file-link.class");

  TFileFinder finder;
  Recorder rec;
  rec.Attach(finder);
  finder.SetSearchOptions(JobOptions());
  finder.SetFileNames({"*"});
  finder.SetRootPath(root.string());
  ASSERT_TRUE(finder.Execute());
  // The links are entries of the scratch folder, never folders to enter.
  EXPECT_THAT(rec.Relative(root), UnorderedElementsAre("game.class", "linked", "loop", "file-link.class"));
  EXPECT_THAT(rec.folders, ElementsAre(root.string()));
  for (const TFileInfo& info : rec.infos) EXPECT_EQ(info.Attr & platform::kAttrDirectory, 0) << info.Name;

  // Deleting what the walk reports, as the job's clean-up does, leaves the
  // files behind the links alone.
  for (const std::string& path : rec.found) platform::DeleteFile(path);
  EXPECT_TRUE(fs::exists(outside / "precious.class"));
  EXPECT_TRUE(fs::exists(outside / "deeper" / "more.class"));
}

TEST(FileFinder, EventMayChangePropertiesDuringARun) {
  TempDir dir;
  WriteFile(dir / "a.class", "a");
  WriteFile(dir / "sub" / "b.class", "b");
  TFileFinder finder;
  Recorder rec;
  finder.SetRootPath(dir.path().string());
  finder.SetFileNames({"*.class"});
  finder.OnFileFound = [&](TFileFinder& sender, const TFileInfo& info) {
    rec.found.push_back(info.Name);
    sender.SetFileNames({"*.none"});
    sender.SetSearchOptions({});
  };
  ASSERT_TRUE(finder.Execute());
  EXPECT_THAT(rec.found, UnorderedElementsAre("a.class", "b.class"));
  EXPECT_THAT(finder.FileNames(), ElementsAre("*.none"));
}

}  // namespace
}  // namespace tallwick

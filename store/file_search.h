// File search: a breadth-first walk of a folder that filters entries by
// attributes, name masks, excluded-name masks, date and size, and reports each
// accepted entry through events.
//
// The walk never follows a symbolic link: a link to a folder is reported (when
// it passes the filters) as a plain entry and never entered, so a walk over a
// scratch folder can never lead into folders outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/enum_set.h"
#include "store/mask.h"

namespace tallwick {

enum TSearchOption {
  okIncludeSubfolder,
  okLookForReadOnlyFile,
  okLookForHiddenFile,
  okLookForSystemFile,
  okLookForDirectory,
  okLookForArchiveFile,
  okLookForAnyFile,
};
using TSearchOptions = EnumSet<TSearchOption>;

enum TFilterKind { fkFilterOnDate, fkFilterOnSize };
using TFilterKinds = EnumSet<TFilterKind>;

enum TDateFilterFileAccess { dfakCreatedFiles, dfakModifiedFiles, dfakOpenedFiles, dfakAnyFiles };
enum TDateFilterKind { dfkBetween, dfkBefore, dfkAfter, dfkSame };
enum TSizeFilterKind { sfkSmallerOrEqualTo, sfkBiggerOrEqualTo };

// What the events learn about one entry.
struct TFileInfo {
  std::string Name;  // without folder
  std::string Path;  // the folder holding the entry, always ending in '/'
  int32_t Attr = 0;  // platform::kAttr* bits
  int32_t Size = 0;  // low 32 bits of the size in bytes
  platform::CalendarTime CreationTime;
  platform::CalendarTime LastAccessTime;
  platform::CalendarTime LastWriteTime;
};

struct TStatistics {
  int32_t FilesFound = 0;        // accepted entries that are not directories
  int32_t FoldersWithFiles = 0;  // folders in which such an entry was accepted
  int32_t DirectoriesFound = 0;  // accepted directories
  int32_t ElapsedMs = 0;
};

// The options and filters of one walk; the finder copies its properties here.
struct TSearchSettings {
  TSearchOptions search_options;
  TFilterKinds filter_kind;
  TDateFilterFileAccess date_filter_file_access = dfakAnyFiles;
  TDateFilterKind date_filter_kind = dfkSame;
  platform::CalendarTime date_filter_first_date;
  platform::CalendarTime date_filter_second_date;
  TSizeFilterKind size_filter_kind = sfkSmallerOrEqualTo;
  int32_t size_filter_size = 0;
  std::vector<std::string> excluded_files;
  std::vector<std::string> file_names;
  std::string root_path;
};

// The engine: runs one walk with the given settings and callbacks.
class TFileSearch {
 public:
  std::function<void(const TFileInfo&)> on_file_found;
  std::function<bool(const TFileInfo&)> on_accept_file;
  std::function<void(const std::string&)> on_change_folder;
  std::function<void(const TStatistics&)> on_statistics;

  // Returns false when a folder cannot be listed; the walk stops there.
  // Raises EMaskException the first time an invalid mask is tried.
  bool Run(const TSearchSettings& settings);

  // Whether an entry passes the attribute, date and size filters.
  static bool PassesAttributes(const TSearchSettings& settings, int32_t attr);
  static bool PassesDate(const TSearchSettings& settings, const TFileInfo& info);
  static bool PassesSize(const TSearchSettings& settings, int32_t size);

 private:
  // Masks are built the first time they are tried against a name, so an
  // invalid one raises only then.
  struct LazyMask {
    std::string text;
    std::optional<TMask> mask;
    bool Matches(const std::string& name);
  };
  static std::vector<LazyMask> MakeMasks(const std::vector<std::string>& texts);
};

// The component: properties with their defaults, events, and Execute.
class TFileFinder {
 public:
  using FileFoundEvent = std::function<void(TFileFinder& sender, const TFileInfo& file_found)>;
  using AcceptFileEvent = std::function<bool(TFileFinder& sender, const TFileInfo& file_found)>;
  using ChangeFolderEvent = std::function<void(TFileFinder& sender, const std::string& new_path)>;
  using StatisticsEvent = std::function<void(TFileFinder& sender, const TStatistics& stats)>;

  static constexpr const char* kVersion = "TFileFinder v1.02";

  TFileFinder();

  // Copies the properties into the engine, walks, and returns true, or false
  // when some folder cannot be listed. Events are called during the walk.
  bool Execute();

  std::string Version() const { return kVersion; }

  TSearchOptions SearchOptions() const { return settings_.search_options; }
  void SetSearchOptions(TSearchOptions value) { settings_.search_options = value; }
  TFilterKinds FilterKind() const { return settings_.filter_kind; }
  void SetFilterKind(TFilterKinds value) { settings_.filter_kind = value; }
  TDateFilterFileAccess DateFilterFileAccess() const { return settings_.date_filter_file_access; }
  void SetDateFilterFileAccess(TDateFilterFileAccess value) { settings_.date_filter_file_access = value; }
  TDateFilterKind DateFilterKind() const { return settings_.date_filter_kind; }
  void SetDateFilterKind(TDateFilterKind value) { settings_.date_filter_kind = value; }
  platform::CalendarTime DateFilterFirstDate() const { return settings_.date_filter_first_date; }
  void SetDateFilterFirstDate(const platform::CalendarTime& value) { settings_.date_filter_first_date = value; }
  platform::CalendarTime DateFilterSecondDate() const { return settings_.date_filter_second_date; }
  void SetDateFilterSecondDate(const platform::CalendarTime& value) { settings_.date_filter_second_date = value; }
  TSizeFilterKind SizeFilterKind() const { return settings_.size_filter_kind; }
  void SetSizeFilterKind(TSizeFilterKind value) { settings_.size_filter_kind = value; }
  int32_t SizeFilterSize() const { return settings_.size_filter_size; }
  void SetSizeFilterSize(int32_t value) { settings_.size_filter_size = value; }
  const std::vector<std::string>& ExcludedFiles() const { return settings_.excluded_files; }
  void SetExcludedFiles(const std::vector<std::string>& value) { settings_.excluded_files = value; }
  const std::vector<std::string>& FileNames() const { return settings_.file_names; }
  void SetFileNames(const std::vector<std::string>& value) { settings_.file_names = value; }
  const std::string& RootPath() const { return settings_.root_path; }
  void SetRootPath(const std::string& value) { settings_.root_path = value; }

  FileFoundEvent OnFileFound;
  AcceptFileEvent OnAcceptFile;
  ChangeFolderEvent OnChangeFolder;
  StatisticsEvent OnStatistics;

 private:
  TSearchSettings settings_;
};

}  // namespace tallwick

/*
 * Walks a folder tree breadth first for TFileFinder. Run lists one folder at a time, queues its
 * subfolders and passes each entry through the attribute, date, size, excluded-name and name
 * filters, then on_accept_file, before reporting it and counting it. Masks are compiled only when
 * first tried, so a bad mask raises from inside the walk. TFileFinder keeps the settings and
 * forwards the engine's callbacks to its own events.
 */
#include "store/file_search.h"

#include <ctime>
#include <deque>
#include <tuple>

namespace tallwick {

namespace {

// A calendar time reduced to its date, comparable as a tuple.
std::tuple<int, int, int> DateOf(const platform::CalendarTime& t) {
  return {t.year, t.month, t.day};
}

// Between includes both dates, so a first date later than the second lets nothing pass. Before and
// After are strict, and a kind outside the four gives false.
bool DatePasses(const TSearchSettings& s, const platform::CalendarTime& time) {
  const auto date = DateOf(time);
  const auto first = DateOf(s.date_filter_first_date);
  switch (s.date_filter_kind) {
    case dfkBetween:
      return first <= date && date <= DateOf(s.date_filter_second_date);
    case dfkBefore:
      return date < first;
    case dfkAfter:
      return date > first;
    case dfkSame:
      return date == first;
  }
  return false;
}

TFileInfo MakeInfo(const std::string& folder, const platform::DirEntry& entry) {
  TFileInfo info;
  info.Name = entry.name;
  info.Path = folder;
  info.Attr = entry.attr;
  // Keeps the low 32 bits read as signed: a 5 GiB entry (0x140000000 bytes) is seen as 1073741824
  // bytes.
  info.Size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry.size)));
  info.CreationTime = entry.creation_time;
  info.LastAccessTime = entry.last_access_time;
  info.LastWriteTime = entry.last_write_time;
  return info;
}

}  // namespace

// When TMask's constructor raises, the optional stays empty, so the next name tried builds it
// again and raises again.
bool TFileSearch::LazyMask::Matches(const std::string& name) {
  if (!mask) mask.emplace(text);
  return mask->Matches(name);
}

std::vector<TFileSearch::LazyMask> TFileSearch::MakeMasks(const std::vector<std::string>& texts) {
  std::vector<LazyMask> masks;
  masks.reserve(texts.size());
  for (const std::string& t : texts) masks.push_back(LazyMask{t, std::nullopt});
  return masks;
}

// An entry passes when it carries any wanted bit; failing that, okLookForAnyFile admits it only if
// it is not a directory. With the finder's defaults every entry passes, while with
// okLookForDirectory alone a plain file without that bit is dropped.
bool TFileSearch::PassesAttributes(const TSearchSettings& s, int32_t attr) {
  int32_t wanted = 0;
  if (s.search_options.Has(okLookForReadOnlyFile)) wanted |= platform::kAttrReadOnly;
  if (s.search_options.Has(okLookForHiddenFile)) wanted |= platform::kAttrHidden;
  if (s.search_options.Has(okLookForSystemFile)) wanted |= platform::kAttrSystem;
  if (s.search_options.Has(okLookForDirectory)) wanted |= platform::kAttrDirectory;
  if (s.search_options.Has(okLookForArchiveFile)) wanted |= platform::kAttrArchive;
  if ((attr & wanted) != 0) return true;
  return s.search_options.Has(okLookForAnyFile) && (attr & platform::kAttrDirectory) == 0;
}

bool TFileSearch::PassesDate(const TSearchSettings& s, const TFileInfo& info) {
  switch (s.date_filter_file_access) {
    case dfakCreatedFiles:
      return DatePasses(s, info.CreationTime);
    case dfakModifiedFiles:
      return DatePasses(s, info.LastWriteTime);
    case dfakOpenedFiles:
      return DatePasses(s, info.LastAccessTime);
    case dfakAnyFiles:
      return DatePasses(s, info.CreationTime) || DatePasses(s, info.LastWriteTime) ||
             DatePasses(s, info.LastAccessTime);
  }
  return false;
}

// Both kinds include the limit itself, and every kind other than sfkSmallerOrEqualTo is taken as
// bigger-or-equal.
bool TFileSearch::PassesSize(const TSearchSettings& s, int32_t size) {
  return s.size_filter_kind == sfkSmallerOrEqualTo ? size <= s.size_filter_size : size >= s.size_filter_size;
}

bool TFileSearch::Run(const TSearchSettings& s) {
  std::vector<LazyMask> excluded = MakeMasks(s.excluded_files);
  std::vector<LazyMask> names = MakeMasks(s.file_names);
  bool names_hold_all = false;  // "*.*" lets directories pass the name test
  for (const std::string& t : s.file_names) names_hold_all = names_hold_all || t == "*.*";

  TStatistics stats;
  const uint32_t start = platform::TickCount();
  std::deque<std::string> queue;
  std::string current = s.root_path;
  bool ok = true;

  while (true) {
    if (on_change_folder) on_change_folder(current);
    // An empty root names no folder; appending the separator would make it
    // the file system's root.
    std::string folder = current;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<platform::DirEntry> entries;
    // Any failure ends the whole walk: folders still queued are never listed, yet statistics are
    // still reported and Run returns false.
    if (folder.empty() || !platform::ListFolder(folder, entries)) {
      ok = false;
      break;
    }
    bool folder_has_files = false;
    for (const platform::DirEntry& entry : entries) {
      const bool is_dir = (entry.attr & platform::kAttrDirectory) != 0;
      // Queued before any filter runs, so the walk descends even into directories that are
      // rejected or refused by on_accept_file.
      if (is_dir && s.search_options.Has(okIncludeSubfolder)) queue.push_back(folder + entry.name);

      TFileInfo info = MakeInfo(folder, entry);
      if (!PassesAttributes(s, info.Attr)) continue;
      // The attribute, date and size tests run before the masks, so a mask is first built only for
      // an entry that got past them.
      if (s.filter_kind.Has(fkFilterOnDate) && !PassesDate(s, info)) continue;
      if (s.filter_kind.Has(fkFilterOnSize) && !PassesSize(s, info.Size)) continue;
      bool rejected = false;
      for (LazyMask& m : excluded) {
        if (m.Matches(info.Name)) {
          rejected = true;
          break;
        }
      }
      if (rejected) continue;
      bool named = is_dir && names_hold_all;
      for (size_t i = 0; !named && i < names.size(); ++i) named = names[i].Matches(info.Name);
      if (!named) continue;

      if (on_accept_file && !on_accept_file(info)) continue;
      if (is_dir) {
        ++stats.DirectoriesFound;
      } else {
        ++stats.FilesFound;
        // Reset for each folder, so a folder adds at most one to FoldersWithFiles however many
        // files it yields.
        if (!folder_has_files) {
          folder_has_files = true;
          ++stats.FoldersWithFiles;
        }
      }
      if (on_file_found) on_file_found(info);
    }
    if (queue.empty()) break;
    current = std::move(queue.front());
    queue.pop_front();
  }

  // Unsigned subtraction survives the tick counter wrapping: a start of 0xFFFFFF00 and an end of
  // 0x100 give 512 ms.
  stats.ElapsedMs = static_cast<int32_t>(platform::TickCount() - start);
  if (on_statistics) on_statistics(stats);
  return ok;
}

// Both filter dates are today's local date, so switching on the date filter without setting dates
// matches only entries dated today, dfkSame being the default kind.
TFileFinder::TFileFinder() {
  settings_.search_options = {okIncludeSubfolder,  okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile,
                              okLookForDirectory, okLookForArchiveFile,  okLookForAnyFile};
  const platform::CalendarTime today = platform::ToLocalCalendarTime(static_cast<int64_t>(std::time(nullptr)), 0);
  settings_.date_filter_first_date = today;
  settings_.date_filter_second_date = today;
  settings_.file_names = {"*.*"};
  settings_.root_path = "./";
}

bool TFileFinder::Execute() {
  // A fresh engine and a copy of the settings per run: an event may change the
  // finder's properties, or start another run, without disturbing this one.
  TFileSearch engine;
  const TSearchSettings settings = settings_;
  // The lambdas read the finder's event members at each call, so an event replaced during the walk
  // takes effect for the rest of it, while the settings stay as copied.
  engine.on_file_found = [this](const TFileInfo& info) {
    if (OnFileFound) OnFileFound(*this, info);
  };
  engine.on_accept_file = [this](const TFileInfo& info) { return !OnAcceptFile || OnAcceptFile(*this, info); };
  engine.on_change_folder = [this](const std::string& path) {
    if (OnChangeFolder) OnChangeFolder(*this, path);
  };
  engine.on_statistics = [this](const TStatistics& stats) {
    if (OnStatistics) OnStatistics(*this, stats);
  };
  return engine.Run(settings);
}

}  // namespace tallwick

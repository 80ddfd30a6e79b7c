/*
 * Turns the file arguments into targets: a folder is searched with the include and exclude masks,
 * anything else is one file. A second pass drops repeated paths and marks refusals, keeping
 * refused targets in place so each is reported on its own in the given order. An invalid mask
 * aborts the whole list with one error.
 */
#include "cli/targets.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>

#include "cli/texts.h"
#include "patch/patch_job.h"
#include "patch/suite_check.h"
#include "platform/ascii_case.h"
#include "store/file_search.h"
#include "store/mask.h"

namespace tallwick::cli {

namespace fs = std::filesystem;
using config::LangKey;

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = platform::AsciiLower(c);
  return text;
}

// A missing file still gets an absolute, normalised path from weakly_canonical, and only if that
// fails too is the path returned as given; this lets two spellings of one file compare equal.
fs::path Resolve(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (!ec) return resolved;
  resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : resolved;
}

// The files below `folder` that the masks take, in name order. Backups and
// descriptors are never taken, whatever the masks say, nor anything in the
// output folder, which would otherwise grow by one level each run.
bool SearchFolder(const fs::path& folder, const CliOptions& o, const std::optional<fs::path>& output,
                  std::vector<fs::path>& found) {
  TFileFinder finder;
  TSearchOptions options{okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile, okLookForArchiveFile,
                         okLookForAnyFile};
  if (o.recursive) options.Include(okIncludeSubfolder);
  finder.SetSearchOptions(options);
  std::string root = folder.string();
  if (root.empty() || root.back() != '/') root += '/';
  finder.SetRootPath(root);
  finder.SetFileNames(o.include.empty() ? std::vector<std::string>{"*.jar"} : o.include);
  finder.SetExcludedFiles(o.exclude);
  finder.OnFileFound = [&](TFileFinder&, const TFileInfo& file) {
    fs::path path = fs::path(file.Path) / file.Name;
    // Names the suite check refuses are skipped silently here, while a file named directly is kept
    // and refused.
    if (!patch::CheckSuiteName(path).ok()) return;
    // A folder that only looks like a game by name is none.
    if ((file.Attr & platform::kAttrDirectory) != 0) return;
    if (o.mode == Mode::kRestore && !fs::exists(path.string() + ".bak")) return;
    if (output) {
      fs::path resolved = Resolve(path);
      // Prefix test over path components: with output /u/out, /u/out/a.jar is skipped but
      // /u/outer/a.jar is not, since "outer" differs from "out".
      if (std::mismatch(output->begin(), output->end(), resolved.begin(), resolved.end()).first == output->end()) return;
    }
    found.push_back(path);
  };
  bool ok = finder.Execute();
  std::sort(found.begin(), found.end());
  return ok;
}


}  // namespace

TargetList ResolveTargets(const CliOptions& o, const config::TLangTexts& texts) {
  TargetList list;
  std::optional<fs::path> output;
  if (o.output_dir) output = Resolve(*o.output_dir);
  for (const std::string& arg : o.files) {
    fs::path given(arg);
    struct stat st{};
    // "-" is never treated as a folder, and a path stat cannot read falls through as a single
    // file.
    if (arg != "-" && ::stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<fs::path> found;
      bool listed = false;
      try {
        listed = SearchFolder(given, o, output, found);
      } catch (const EMaskException& e) {
        list.error = Say(texts, LangKey::kCliInvalidMask, {e.what()});
        return list;
      }
      if (!listed) {
        // A folder that cannot be searched becomes one refused target, so it shows as a refused
        // file rather than a usage error.
        list.targets.push_back({arg, given, given.filename(), Say(texts, LangKey::kCliCannotSearch, {arg})});
        continue;
      }
      if (found.empty()) list.warnings.push_back(Say(texts, LangKey::kCliNothingFound, {arg}));
      for (const fs::path& file : found) {
        // For given "games" and found "games/sub/a.jar" this is "sub/a.jar", the path the result
        // takes below the output folder.
        fs::path relative = file.lexically_relative(given);
        list.targets.push_back({file.string(), Resolve(file), relative, {}});
      }
      continue;
    }
    list.targets.push_back({arg, arg == "-" ? given : Resolve(given), given.filename(), {}});
  }

  // One job per file, and one file per descriptor.
  std::map<fs::path, size_t> by_path;
  std::map<std::string, size_t> by_descriptor;
  // With an output folder, two files must not land on one name there.
  std::map<std::string, size_t> by_output;
  std::vector<Target> kept;
  for (Target& t : list.targets) {
    if (patch::SuiteCheck by_name = patch::CheckSuiteName(t.shown); t.refusal.empty() && !by_name.ok()) {
      t.refusal = ProblemText(texts, by_name);
    }
    if (!t.refusal.empty()) {
      kept.push_back(std::move(t));
      continue;
    }
    // The same resolved file given twice runs once; the later copy is dropped without a message.
    if (by_path.count(t.path) != 0) continue;
    by_path[t.path] = kept.size();
    fs::path descriptor = patch::PatchJob::DescriptorPath(t.path);
    // Only the descriptor's file name is lowered, so "Game.jad" and "game.jad" in one folder
    // collide while folder names keep their case.
    std::string key = (descriptor.parent_path() / Lower(descriptor.filename().string())).string();
    auto [it, fresh] = by_descriptor.emplace(key, kept.size());
    if (!fresh && fs::exists(t.path)) {
      t.refusal = Say(texts, LangKey::kCliSharedDescriptor, {descriptor.filename().string(), kept[it->second].shown});
    }
    if (o.output_dir && t.refusal.empty()) {
      fs::path output = fs::path(*o.output_dir) / t.relative;
      fs::path output_descriptor = patch::PatchJob::DescriptorPath(output);
      for (const fs::path& name : {output, output_descriptor}) {
        auto [at, free] = by_output.emplace(Lower(name.string()), kept.size());
        // Both the output suite and its descriptor are claimed case-insensitively; a name this
        // same target already claimed does not count as a clash.
        if (!free && at->second != kept.size() && t.refusal.empty()) {
          t.refusal = Say(texts, LangKey::kCliSameOutput, {name.string(), kept[at->second].shown});
        }
      }
    }
    kept.push_back(std::move(t));
  }
  list.targets = std::move(kept);
  return list;
}

}  // namespace tallwick::cli

/*
 * Decides by file name which files a job handles. ArchiveRefusal rejects descriptor and backup
 * names. DescriptorName derives the .jad name from the jar's name, and FindDescriptor lists the
 * jar's folder to find that name in any letter case.
 */
#include "patch/suite_files.h"

#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace tallwick::patch {

namespace fs = std::filesystem;

namespace {

// The size test comes first, so the substr start is never past the text.
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && platform::EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

// Only the last path component is tested.
std::optional<std::string> ArchiveRefusal(const fs::path& path) {
  std::string name = path.filename().string();
  if (EndsWithIgnoreCase(name, ".jad")) return std::string(kRefusedDescriptor);
  if (EndsWithIgnoreCase(name, ".bak")) return std::string(kRefusedBackup);
  return std::nullopt;
}

fs::path DescriptorName(const fs::path& jar_path) {
  fs::path jad = jar_path;
  std::string name = jar_path.filename().string();
  // The last dot is the one replaced: "game.v2.jar" becomes "game.v2.jad", and "game" becomes
  // "game.jad".
  size_t dot = name.rfind('.');
  jad.replace_filename(dot == std::string::npos ? name + ".jad" : name.substr(0, dot) + ".jad");
  return jad;
}

fs::path FindDescriptor(const fs::path& jar_path) {
  fs::path wanted = DescriptorName(jar_path);
  std::string name = wanted.filename().string();
  fs::path folder = jar_path.parent_path();
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed yields the derived name unchanged.
  if (!platform::ListFolder(folder.empty() ? fs::path(".") : folder, entries)) return wanted;
  const platform::DirEntry* found = nullptr;
  for (const platform::DirEntry& e : entries) {
    if ((e.attr & platform::kAttrDirectory) != 0 || !platform::EqualsIgnoreCase(e.name, name)) continue;
    // The exact spelling wins even when a case variant is listed before it.
    if (e.name == name) return wanted;
    // Among case variants, the first in listing order is kept.
    if (found == nullptr) found = &e;
  }
  return found == nullptr ? wanted : folder / found->name;
}

}  // namespace tallwick::patch

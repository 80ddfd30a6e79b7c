// Which files of a MIDlet suite a job may take: the archive the user named
// and the descriptor that belongs to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tallwick::patch {

inline constexpr const char* kRefusedDescriptor = "a descriptor";
inline constexpr const char* kRefusedBackup = "a backup: copy it to a .jar name to patch it";

// Why `path` is never patched as an archive, by its name: a descriptor
// (".jad") or a backup (".bak"), in any letter case. Nothing for any other name.
std::optional<std::string> ArchiveRefusal(const std::filesystem::path& path);

// The descriptor beside `jar_path`: the entry of the jar's folder named like
// DescriptorName without regard to ASCII letter case (the exact name first),
// or the path with that name when none exists.
std::filesystem::path FindDescriptor(const std::filesystem::path& jar_path);

// The descriptor's name for a jar: its extension replaced by ".jad", or
// ".jad" appended to a name without one.
std::filesystem::path DescriptorName(const std::filesystem::path& jar_path);

}  // namespace tallwick::patch

// Class-file work of the patch job: the Nokia scan and the canvas retarget.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tallwick {

// Internal names the class pass works with.
inline constexpr std::string_view kCanvasClassName = "javax/microedition/lcdui/Canvas";
inline constexpr std::string_view kFullCanvasClassName = "com/vavivevad/fullscreen/FullCn";
inline constexpr std::string_view kGameCanvasClassName = "javax/microedition/lcdui/game/GameCanvas";
inline constexpr std::string_view kFullGameCanvasClassName = "com/vavivevad/fullscreen/FullGc";
inline constexpr std::string_view kNokiaMarker = "com/nokia/mid/";

// True when the file holds `pattern` at least once, anywhere in its bytes. The
// file is opened for update, so one that cannot be written raises too.
// Raises std::system_error when the file cannot be opened, read or closed.
bool FileContains(const std::filesystem::path& path, std::string_view pattern);

// The class names that start with `prefix` in class-file bytes: names of
// Class entries and the class names inside descriptors and signatures
// ("Lcom/x/Y;"). Any run of name characters that starts with the prefix
// counts, so a text constant may add a name that is no class; callers match
// the result against the classes they have.
std::set<std::string> ClassNamesWithPrefix(std::string_view bytes, std::string_view prefix);

// ClassNamesWithPrefix over a file, read as FileContains reads it.
std::set<std::string> FileClassNamesWithPrefix(const std::filesystem::path& path, std::string_view prefix);

// Which generated canvas a class was retargeted to.
enum class Retarget { kNone, kCanvas, kGameCanvas };

// Retargets a class whose direct superclass is the MIDP canvas (or the MIDP
// game canvas) to the generated full-screen canvas (or game canvas): the
// superclass and the owner of every Methodref to the base's <init> name the
// generated class, whose Utf8 and Class entries are appended to the constant
// pool when missing (existing entries keep their indices). Returns the new
// bytes, or nothing when the bytes stay as they are: not a class file, a
// class with another superclass, or a generated class itself. `kind`, when
// given, tells which base was retargeted.
// Raises std::length_error when the constant pool has no room left.
std::optional<std::string> RetargetCanvasClassBytes(std::string_view bytes, Retarget* kind = nullptr);

// Retargets one class file (see RetargetCanvasClassBytes) and tells which
// base it was retargeted from. The file is opened for update and never
// through a symbolic link. A changed file is rewritten in place from the
// first byte that can differ, after its new size has been reserved, so a
// full disk fails before any byte changes; an unchanged file is not written
// at all. Raises std::system_error when the file cannot be opened, read or
// written.
Retarget RetargetCanvasClassFile(const std::filesystem::path& path);

// RetargetCanvasClassFile; true when the file changed.
bool RetargetCanvasClass(const std::filesystem::path& path);

// The class pass's entry point under its old name: only the canvas pair
// (kCanvasClassName, kFullCanvasClassName) is supported, and it runs
// RetargetCanvasClass. Other texts raise std::invalid_argument.
bool ReplaceInFile(const std::filesystem::path& path, std::string_view search, std::string_view replacement);

}  // namespace tallwick

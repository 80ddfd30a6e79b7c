// A look at a MIDlet suite before patching it: what its canvases extend and
// whether the class pass will retarget them, which vendor APIs it uses,
// whether it is signed, its profile and class-file versions, whether its
// descriptor matches the jar, and whether this tool patched it before.
// Nothing the user owns is changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_archiver.h"
#include "patch/canvas_class.h"
#include "patch/suite_check.h"

namespace tallwick::patch {

// A class of the suite whose superclass is a canvas from outside the suite.
struct CanvasClassInfo {
  std::string name;
  std::string base;
  bool retargeted = false;  // the class pass gives it the generated canvas
  bool generated_base = false;  // it has it already: patched before
};

// Gathers the facts the canvas survey needs, one class file at a time, so a
// suite's classes can be surveyed wherever they are (files or memory).
class CanvasSurvey {
 public:
  // One class file's bytes; what is not a class file is passed over.
  void Add(std::string_view bytes);
  // Every class file below `folder`. Raises std::system_error when one
  // cannot be read.
  void AddFolder(const std::filesystem::path& folder);
  // The canvas classes of what was added, as SurveyCanvasClasses gives them.
  std::vector<CanvasClassInfo> Canvases(bool nokia_added) const;

 private:
  struct Facts {
    std::string base;
    bool retargetable = false;
  };
  std::map<std::string, Facts> classes_;
};

// The canvas classes among the class files below `folder` (an unpacked
// suite), in name order; the generated canvases are not among them.
// `nokia_added`: the Nokia compatibility classes will be added, so the Nokia
// full canvas is retargeted through them. Raises std::system_error when a
// class file cannot be read.
std::vector<CanvasClassInfo> SurveyCanvasClasses(const std::filesystem::path& folder, bool nokia_added);

// The base of the first canvas class that is not retargeted; empty when
// there is none (the suite has no canvas).
std::string ForeignCanvasBase(const std::vector<CanvasClassInfo>& canvases);

enum class Verdict { kWillBePatched, kAlreadyPatched, kNothingToRetarget, kCannotBePatched };

struct SuiteInspection {
  SuiteCheck check;            // a problem found before unpacking
  std::string unpack_failure;  // the archive component's reason
  std::vector<CanvasClassInfo> canvases;
  std::vector<std::string> vendor_apis;  // "Motorola", "Nokia", "Samsung", "Siemens"
  bool signed_suite = false;
  std::string profile;        // MicroEdition-Profile of the manifest
  std::string configuration;  // MicroEdition-Configuration
  std::vector<std::string> class_versions;  // "major.minor", ascending
  bool has_descriptor = false;
  std::optional<std::string> descriptor_size;  // MIDlet-Jar-Size as written
  std::optional<std::string> descriptor_url;   // MIDlet-Jar-URL as written
  int64_t jar_size = -1;
  bool size_matches = false;
  bool url_matches = false;
  std::optional<CanvasSize> patched_size;  // of the generated canvas class
  Verdict verdict = Verdict::kCannotBePatched;
};

// Inspects the suite at `jar` with `descriptor` beside it, unpacking it into
// a scratch folder below `scratch_root` that is removed afterwards.
SuiteInspection InspectSuite(const std::filesystem::path& jar, const std::filesystem::path& descriptor,
                             archive::TZipArchiver& zip, const std::filesystem::path& scratch_root, bool nokia);

}  // namespace tallwick::patch

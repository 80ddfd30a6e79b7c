/*
 * Inspects a MIDlet suite before patching. It checks the archive, compares the descriptor's size
 * and URL with the jar, and unpacks the jar into a scratch folder that is removed on every exit.
 * It then reads every class file found there for class-file versions, vendor APIs and the size of
 * a generated canvas already present, and, through CanvasSurvey, finds which classes extend a
 * canvas and whether the class pass would retarget them. The manifest supplies the profile and
 * configuration, and signature files or a signing attribute mark the suite as signed. All of this
 * ends in one verdict.
 */
#include "patch/inspect.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "archive/messages.h"
#include "patch/canvas_class.h"
#include "patch/class_file.h"
#include "patch/class_rewriter.h"
#include "patch/jad_rules.h"
#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tallwick::patch {

namespace fs = std::filesystem;

namespace {

// Classes extending this base count as retargeted when Nokia support is added and the suite uses a
// Nokia API.
constexpr std::string_view kNokiaFullCanvas = "com/nokia/mid/ui/FullCanvas";

struct VendorPrefix {
  std::string_view prefix;
  std::string_view vendor;
};
// Prefixes are matched as plain substrings of a class's bytes, so any constant text that contains
// one counts as well.
constexpr VendorPrefix kVendorPrefixes[] = {
    {"com/motorola/", "Motorola"},
    {"com/nokia/", "Nokia"},
    {"com/samsung/", "Samsung"},
    {"com/siemens/", "Siemens"},
};

// File-name endings in META-INF that mark a signed suite, compared without regard to letter case.
constexpr std::string_view kSignatureSuffixes[] = {".SF", ".RSA", ".DSA", ".EC"};

// What one class file tells.
struct ClassFacts {
  // Internal names read from this_class and super_class; empty when the entry does not name a
  // class.
  std::string name;
  std::string base;
  // Major and minor version joined as "major.minor".
  std::string version;
  // The views point into the kVendorPrefixes literals, so they stay valid after the class bytes
  // are gone.
  std::set<std::string_view> vendors;
};

std::optional<ClassFacts> ReadClassFacts(const fs::path& path) {
  std::optional<std::string> bytes = platform::TryReadWholeFile(path);
  // A read failure raises rather than skipping the file; when errno is 0, EIO is reported instead.
  if (!bytes) throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot read " + path.string());
  std::optional<ClassFile> file = ClassFile::Parse(*bytes);
  // Bytes that do not parse as a class file are not an error; the caller skips them.
  if (!file) return std::nullopt;
  ClassFacts facts;
  facts.name = std::string(file->ClassName(file->this_class()).value_or(""));
  facts.base = std::string(file->ClassName(file->super_class()).value_or(""));
  // Bytes 4–5 hold the minor version and 6–7 the major, so minor 0 and major 45 give "45.0".
  facts.version = std::to_string(class_bytes::ReadU16(*bytes, 6)) + "." + std::to_string(class_bytes::ReadU16(*bytes, 4));
  for (const VendorPrefix& v : kVendorPrefixes) {
    if (bytes->find(v.prefix) != std::string::npos) facts.vendors.insert(v.vendor);
  }
  return facts;
}

// Every class file below `folder`, links never followed.
std::vector<fs::path> ClassFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // One error code collects failures of the walk and of the file-type tests, so any of them stops
  // the loop and is thrown below.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // is_regular_file follows a link, so the is_symlink test is what keeps linked files out; the
    // extension matches in any letter case.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && platform::EqualsIgnoreCase(it->path().extension().string(), ".class")) {
      files.push_back(it->path());
    }
  }
  if (ec) throw std::system_error(ec, "cannot list " + folder.string());
  // Sorting makes the order, and so which generated canvas sets patched_size first, independent of
  // directory order.
  std::sort(files.begin(), files.end());
  return files;
}

// The canvases this tool writes into a suite.
bool IsGenerated(std::string_view name) { return name == kFullCanvasClassName || name == kFullGameCanvasClassName; }

bool IsCanvasName(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view simple = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Only the simple name is tested, so "a/b/MyCanvas" and "GameCanvas" match while "a/Canvases"
  // does not.
  return simple.ends_with("Canvas") || IsGenerated(name);
}

// The value of a "Name: value" attribute line, name compared without regard
// to letter case.
std::optional<std::string> Attribute(std::string_view text, std::string_view name) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The name must be followed directly by a colon, so "MIDlet-Jar-Size-X: 1" does not match
    // "MIDlet-Jar-Size"; the first matching line wins.
    if (line.size() > name.size() && line[name.size()] == ':' &&
        platform::EqualsIgnoreCase(line.substr(0, name.size()), name)) {
      // Only spaces are trimmed, so "Name:  v " gives "v".
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      return std::string(value);
    }
    // Works with both LF and CRLF line ends, and a final line without a newline is still read.
    start = end + 1;
  }
  return std::nullopt;
}

// The entry of `folder` named `name` without regard to ASCII letter case.
std::optional<fs::path> FindNamed(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  // A folder that cannot be listed gives nothing rather than an error.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (platform::EqualsIgnoreCase(e.path().filename().string(), name)) return e.path();
  }
  return std::nullopt;
}

// A scratch folder removed when the inspection ends, whatever happens.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) throw std::system_error(ec, root.string());
    std::string tmpl = (root / "inspect-XXXXXX").string();
    // mkdtemp creates the folder with a unique suffix in place of XXXXXX, so inspections under the
    // same root get separate folders.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category(), tmpl);
    path_ = tmpl;
  }
  // Removal sits in the destructor, so early returns and exceptions in InspectSuite clean up too.
  ~ScratchFolder() { platform::DeleteFolderTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string FolderText(const fs::path& folder) {
  std::string text = folder.string();
  // Adds a trailing slash only when one is missing.
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// Unpacks all of `jar` into `folder`; the first error, or empty.
std::string Unpack(archive::TZipArchiver& zip, const fs::path& jar, const fs::path& folder) {
  std::string first_error;
  // The caller's handler is moved aside for the extraction and put back afterwards.
  auto saved = std::move(zip.OnMessage);
  zip.OnMessage = [&first_error](archive::TCustomZipArchiver&, int code, const std::string& text) {
    bool warning = code == archive::kMsgUnattendedExtract || code == archive::kMsgZipStructureError ||
                   code == archive::kMsgGarbageAtEnd;
    // Code 0 and the three warning codes are ignored; of the other messages, only the first one's
    // text is kept.
    if (code != 0 && !warning && first_error.empty()) first_error = text;
  };
  zip.SetExtrOptions({ExtrDirNames, ExtrOverWrite});
  zip.SetZipFileName(jar.string());
  zip.SetExtrBaseDir(FolderText(folder));
  // Replaces any file specs left from earlier use with the single spec "*.*".
  zip.FSpecArgs().clear();
  zip.FSpecArgs().push_back("*.*");
  zip.Extract();
  zip.OnMessage = std::move(saved);
  return first_error;
}

}  // namespace

void CanvasSurvey::Add(std::string_view bytes) {
  std::optional<ClassFile> parsed = ClassFile::Parse(bytes);
  // Classes that fail to parse are left out; a later class with the same name replaces the earlier
  // record.
  if (!parsed) return;
  std::string name(parsed->ClassName(parsed->this_class()).value_or(""));
  // The class pass itself decides what it retargets.
  classes_[name] = {std::string(parsed->ClassName(parsed->super_class()).value_or("")),
                    RetargetCanvasClassBytes(bytes).has_value()};
}

std::vector<CanvasClassInfo> CanvasSurvey::Canvases(bool nokia_added) const {
  std::vector<CanvasClassInfo> canvases;
  for (const auto& [name, facts] : classes_) {
    const std::string& base = facts.base;
    // A base inside the suite is the suite's own; the generated canvas is
    // the one exception, since this tool put it there.
    bool own_base = classes_.count(base) != 0 && !IsGenerated(base);
    // For example, if Game extends MyCanvas and MyCanvas is in the suite, Game is skipped, while
    // MyCanvas, extending the MIDP canvas, is listed.
    if (IsGenerated(name) || own_base || !IsCanvasName(base)) continue;
    // A class counts as retargeted when the pass would rewrite it, when it already extends a
    // generated canvas, or when it extends the Nokia full canvas with Nokia support on. The last
    // field marks the already-generated case.
    bool retargeted = facts.retargetable || IsGenerated(base) || (nokia_added && base == kNokiaFullCanvas);
    canvases.push_back({name, base, retargeted, IsGenerated(base)});
  }
  return canvases;
}

void CanvasSurvey::AddFolder(const fs::path& folder) {
  for (const fs::path& file : ClassFiles(folder)) {
    std::optional<std::string> bytes = platform::TryReadWholeFile(file);
    if (!bytes) throw std::system_error(errno ? errno : EIO, std::generic_category(), "Cannot read " + file.string());
    Add(*bytes);
  }
}

std::vector<CanvasClassInfo> SurveyCanvasClasses(const fs::path& folder, bool nokia_added) {
  CanvasSurvey survey;
  survey.AddFolder(folder);
  return survey.Canvases(nokia_added);
}

std::string ForeignCanvasBase(const std::vector<CanvasClassInfo>& canvases) {
  for (const CanvasClassInfo& c : canvases) {
    // Returns the base of the first class the pass would leave alone; empty when every canvas is
    // retargeted or the list is empty.
    if (!c.retargeted) return c.base;
  }
  return {};
}

SuiteInspection InspectSuite(const fs::path& jar, const fs::path& descriptor, archive::TZipArchiver& zip,
                             const fs::path& scratch_root, bool nokia) {
  SuiteInspection result;
  result.check = CheckSuiteFile(jar);
  // A suite that fails the file check is returned with only the check filled in.
  if (!result.check.ok()) return result;
  result.jar_size = GetFileSize(jar);

  // A missing or unreadable descriptor is not an error; the descriptor fields then keep their
  // defaults.
  if (std::optional<std::string> jad = platform::TryReadWholeFile(descriptor)) {
    result.has_descriptor = true;
    result.descriptor_size = Attribute(*jad, "MIDlet-Jar-Size");
    result.descriptor_url = Attribute(*jad, "MIDlet-Jar-URL");
    // The comparison is textual, so a size of 1024 matches a 1024-byte jar, and a missing
    // attribute never matches.
    result.size_matches = result.descriptor_size == std::to_string(result.jar_size);
    std::string name = jar.filename().string();
    const std::string& url = result.descriptor_url.value_or("");
    // The URL matches by exact name or as the last path part, so "dist/game.jar" matches game.jar.
    result.url_matches = url == name || url.ends_with("/" + name);
    if (Attribute(*jad, "MIDlet-Jar-RSA-SHA1")) result.signed_suite = true;
  }

  ScratchFolder scratch(scratch_root);
  result.unpack_failure = Unpack(zip, jar, scratch.path());
  // An unpack error ends the inspection with the class facts unset; the scratch folder is still
  // removed.
  if (!result.unpack_failure.empty()) return result;

  std::set<std::string> versions;
  std::set<std::string_view> vendors;
  for (const fs::path& file : ClassFiles(scratch.path())) {
    std::optional<ClassFacts> facts = ReadClassFacts(file);
    if (!facts) continue;
    versions.insert(facts->version);
    // The generated canvases say nothing about the game.
    if (IsGenerated(facts->name)) {
      std::optional<std::string> bytes = platform::TryReadWholeFile(file);
      // Only the first generated canvas in path order that matches a template sets patched_size;
      // an unreadable or unmatched one leaves it for the next.
      if (bytes && !result.patched_size) result.patched_size = GeneratedCanvasSize(*bytes);
      continue;
    }
    vendors.insert(facts->vendors.begin(), facts->vendors.end());
  }
  result.class_versions.assign(versions.begin(), versions.end());
  result.vendor_apis.assign(vendors.begin(), vendors.end());
  // Nokia-based canvases count as retargeted only when Nokia support was requested and some class
  // other than a generated one mentions a Nokia prefix.
  bool uses_nokia = vendors.count("Nokia") != 0;
  result.canvases = SurveyCanvasClasses(scratch.path(), nokia && uses_nokia);

  // META-INF and MANIFEST.MF are found in any letter case.
  if (std::optional<fs::path> meta = FindNamed(scratch.path(), "META-INF")) {
    if (std::optional<fs::path> manifest = FindNamed(*meta, "MANIFEST.MF")) {
      if (std::optional<std::string> text = platform::TryReadWholeFile(*manifest)) {
        result.profile = Attribute(*text, "MicroEdition-Profile").value_or("");
        result.configuration = Attribute(*text, "MicroEdition-Configuration").value_or("");
      }
    }
    std::error_code ec;
    // Listing errors are ignored here; the suite is then just not marked signed by its files.
    for (const fs::directory_entry& e : fs::directory_iterator(*meta, ec)) {
      std::string name = e.path().filename().string();
      for (std::string_view suffix : kSignatureSuffixes) {
        // The name must be longer than the suffix, so a file named only ".SF" does not count.
        if (name.size() > suffix.size() &&
            platform::EqualsIgnoreCase(std::string_view(name).substr(name.size() - suffix.size()), suffix)) {
          result.signed_suite = true;
        }
      }
    }
  }

  bool any_retargeted = std::any_of(result.canvases.begin(), result.canvases.end(),
                                    [](const CanvasClassInfo& c) { return c.retargeted; });
  // A generated canvas already present decides the verdict first; otherwise the suite will be
  // patched only if at least one canvas counts as retargeted.
  if (result.patched_size) {
    result.verdict = Verdict::kAlreadyPatched;
  } else if (!any_retargeted) {
    result.verdict = Verdict::kNothingToRetarget;
  } else {
    result.verdict = Verdict::kWillBePatched;
  }
  return result;
}

}  // namespace tallwick::patch

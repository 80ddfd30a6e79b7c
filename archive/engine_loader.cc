/*
 * Loads one engine shared library on demand, finds its execute and version entry points, and
 * rejects it unless the reported version is within the accepted range. Callers hold the library
 * through usage bits. Acquire sets a bit and loads if nothing is loaded, Release clears a bit and
 * unloads once none are left, and Execute wraps each engine call in the in-Execute bit. ChoosePath
 * tries the configured engine folder before the program-relative folders, and every failure is
 * raised as an error built by the owning component.
 */
#include "archive/engine_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

#include "archive/messages.h"
#include "archive/zip_worker.h"
#include "platform/file_system.h"

namespace tallwick::archive {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kLibraryExtension = ".dll";
#else
constexpr const char* kLibraryExtension = ".so";
#endif

// Joins a folder and a file name with exactly one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields the bare name, which then falls to the loader's own search.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

// Where a bare library name is found: the program's own folder first (as
// the usual library search of the platform the engines come from does),
// then the installed layout's library folder; else the dynamic loader's search.
std::string SearchBareName(const std::string& name) {
  const fs::path program_folder = platform::ProgramFolder();
  for (const fs::path& candidate :
       {program_folder / name, program_folder / ".." / "lib" / "tallwick" / name}) {
    if (platform::FileExists(candidate)) return candidate.lexically_normal().string();
  }
  return name;
}

// The full path of a loaded module, or `fallback` when it cannot be told.
std::string ModulePath(void* handle, const std::string& fallback) {
  link_map* map = nullptr;
  // A dlinfo failure or an empty module name keeps the path that was handed to dlopen.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      map->l_name[0] == '\0') {
    return fallback;
  }
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::path(map->l_name), ec);
  return ec ? std::string(map->l_name) : full.string();
}

template <typename Fn>
Fn FindExport(void* handle, const char* name) {
  // dlsym yields null for a missing symbol, so each pointer found here is tested before use.
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

TEngineLoader::TEngineLoader(Kind kind, TZipBase& owner) : kind_(kind), owner_(owner) {}

TEngineLoader::~TEngineLoader() {
  Unload();
  if (!temp_copy_.empty()) platform::DeleteFile(temp_copy_);
}

std::string TEngineLoader::FileName() const {
  return std::string(kind_ == Kind::kUnzip ? "UnzEngine" : "ZipEngine") + kLibraryExtension;
}

std::string TEngineLoader::ChoosePath() const {
  const std::string name = FileName();
  std::string folder = owner_.settings().engine_directory;
  if (!folder.empty()) {
    // A folder beginning with "." is relative to the program's folder, never
    // to whatever the current folder happens to be.
    if (folder.front() == '.') {
      folder = (platform::ProgramFolder() / folder).lexically_normal().string();
    }
    std::string candidate = JoinPath(folder, name);
    if (platform::FileExists(candidate)) return candidate;
  }
  return SearchBareName(name);
}

void TEngineLoader::Load() {
  owner_.StartWaitCursor();
  version_ = 0;
  priv_version_ = 0;
  path_ = ChoosePath();
  // Clears any pending dlerror state, so a later query reflects this dlopen only.
  dlerror();
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  owner_.StopWaitCursor();
  if (handle_ == nullptr) {
    const std::string tried = path_;
    // Unload resets usage_ to 0, so the bit set by Acquire does not outlive a failed load.
    Unload();
    throw owner_.MakeError(kMsgFailedToLoad, {tried});
  }
  const bool unzip = kind_ == Kind::kUnzip;
  if (unzip) {
    unz_exec_ = FindExport<UnzEngineExecFn>(handle_, "UnzEngineExec");
  } else {
    zip_exec_ = FindExport<ZipEngineExecFn>(handle_, "ZipEngineExec");
  }
  version_fn_ = FindExport<EngineVersionFn>(handle_, unzip ? "GetUnzEngineVersion"
                                                           : "GetZipEngineVersion");
  priv_version_fn_ = FindExport<EngineVersionFn>(
      handle_, unzip ? "GetUnzEnginePrivVersion" : "GetZipEnginePrivVersion");
  path_ = ModulePath(handle_, path_);
  const bool has_exec = unzip ? unz_exec_ != nullptr : zip_exec_ != nullptr;
  // Without an execute entry or a version function, version_ stays 0, which is below
  // kLowestVersion and so ends in the old-or-corrupt error below.
  if (has_exec && version_fn_ != nullptr) {
    version_ = version_fn_();
    if (priv_version_fn_ != nullptr) priv_version_ = priv_version_fn_();
  }
  // Only 153 to 300 is accepted; a library reporting 301 is unloaded and raises 10651 with its
  // full path.
  if (version_ < kLowestVersion || version_ > kHighestVersion) {
    const std::string loaded_path = path_;
    Unload();
    throw owner_.MakeError(kMsgOldOrCorrupt, {loaded_path});
  }
  owner_.VerboseNote(owner_.ZipLoadStr(kMsgLoaded) + path_);
}

void TEngineLoader::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  unz_exec_ = nullptr;
  zip_exec_ = nullptr;
  version_fn_ = nullptr;
  priv_version_fn_ = nullptr;
  usage_ = 0;
  version_ = 0;
  priv_version_ = 0;
}

void TEngineLoader::Acquire(unsigned bit) {
  usage_ |= bit;
  if (handle_ == nullptr) Load();
}

void TEngineLoader::Release(unsigned bit) {
  usage_ &= ~bit;
  // Example: during an operation usage_ is 2; Execute raises it to 3 and back to 2, so the library
  // stays until the operation bit goes too.
  if (usage_ == 0 && handle_ != nullptr) {
    owner_.VerboseNote(owner_.ZipLoadStr(kMsgUnloaded) + path_);
    Unload();
  }
}

int TEngineLoader::LoadWithMinimum(int minimum, bool explicit_load) {
  Acquire(explicit_load ? kExplicit : kInOperation);
  // Example: with minimum 178, a library reporting 160 passes Load's range check but fails here;
  // releasing all three bits unloads it even if another caller held one.
  if (version_ < minimum) {
    const std::string loaded_path = path_;
    Release(kInExecute | kInOperation | kExplicit);
    throw owner_.MakeError(kMsgOldOrCorrupt, {loaded_path});
  }
  return version_;
}

int32_t TEngineLoader::CheckResult(int32_t result) {
  if (result >= 0) return result;
  // The result is the format argument, so -7, which maps to the critical message, reads "critical
  // DLL Error -7".
  throw owner_.MakeError(DllErrorNumber(result), {int64_t{result}});
}

int32_t TEngineLoader::Execute(const UnzCommandRecord* record) {
  Acquire(kInExecute);
  int32_t result = unz_exec_ != nullptr ? unz_exec_(record) : -1;
  // The bit is released before the result is checked, so a negative result does not keep the
  // library loaded.
  Release(kInExecute);
  return CheckResult(result);
}

int32_t TEngineLoader::Execute(const ZipCommandRecord* record) {
  Acquire(kInExecute);
  int32_t result = zip_exec_ != nullptr ? zip_exec_(record) : -1;
  Release(kInExecute);
  return CheckResult(result);
}

void TEngineLoader::SendStop() {
  if (handle_ == nullptr) return;
  // A null record is the stop request; nothing is sent when no library is loaded.
  if (unz_exec_ != nullptr) unz_exec_(nullptr);
  if (zip_exec_ != nullptr) zip_exec_(nullptr);
}

}  // namespace tallwick::archive

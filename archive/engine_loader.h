// Loads one engine library on demand, checks its version and calls its
// Execute entry point. The library stays loaded while any usage bit is set.
#pragma once

#include <cstdint>
#include <string>

#include "archive/engine/records.h"

namespace tallwick::archive {

class TZipBase;

class TEngineLoader {
 public:
  enum class Kind { kUnzip = 0, kZip = 1 };

  // Usage bits.
  static constexpr unsigned kInExecute = 1;    // inside Execute
  static constexpr unsigned kInOperation = 2;  // an Extract or Add is running
  static constexpr unsigned kExplicit = 4;     // LoadUnzipEngine / LoadZipEngine
  // Versions a library may report, and the least the operations need.
  static constexpr int kLowestVersion = 153;
  static constexpr int kHighestVersion = 300;
  static constexpr int kNeededVersion = 178;

  TEngineLoader(Kind kind, TZipBase& owner);
  ~TEngineLoader();
  TEngineLoader(const TEngineLoader&) = delete;
  TEngineLoader& operator=(const TEngineLoader&) = delete;

  // "UnzEngine.so" or "ZipEngine.so" on this platform.
  std::string FileName() const;

  // Acquires the explicit or the operation bit, loading when needed; a
  // version below `minimum` releases every bit and raises 10651. Returns the
  // version. Raises EZipArchiver.
  int LoadWithMinimum(int minimum, bool explicit_load);
  void Acquire(unsigned bit);
  void Release(unsigned bit);

  // Executes a command with the in-Execute bit held; a negative result
  // raises its error with the display flag.
  int32_t Execute(const UnzCommandRecord* record);
  int32_t Execute(const ZipCommandRecord* record);
  // Asks a loaded library to stop (Execute with no record).
  void SendStop();

  Kind kind() const { return kind_; }
  bool loaded() const { return handle_ != nullptr; }
  unsigned usage() const { return usage_; }
  int version() const { return version_; }
  int priv_version() const { return priv_version_; }
  // The path tried, or the loaded module's full path.
  const std::string& path() const { return path_; }

 private:
  std::string ChoosePath() const;
  void Load();
  void Unload();
  int32_t CheckResult(int32_t result);

  Kind kind_;
  TZipBase& owner_;
  void* handle_ = nullptr;
  UnzEngineExecFn unz_exec_ = nullptr;
  ZipEngineExecFn zip_exec_ = nullptr;
  EngineVersionFn version_fn_ = nullptr;
  EngineVersionFn priv_version_fn_ = nullptr;
  unsigned usage_ = 0;
  int version_ = 0;
  int priv_version_ = 0;
  std::string path_;
  std::string temp_copy_;  // a temporary copy of the library; never made here
};

class TUnzEngine : public TEngineLoader {
 public:
  explicit TUnzEngine(TZipBase& owner) : TEngineLoader(Kind::kUnzip, owner) {}
};

class TZipEngine : public TEngineLoader {
 public:
  explicit TZipEngine(TZipBase& owner) : TEngineLoader(Kind::kZip, owner) {}
};

}  // namespace tallwick::archive

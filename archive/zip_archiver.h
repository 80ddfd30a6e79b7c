// The archive component: published properties, events and the operations the
// program calls (ZipFileName, Extract, Add, the engine loads and unloads).
// It does no archive work itself; its worker does. No public operation lets
// an exception escape: failures end in ErrCode, the last message and, unless
// Unattended, a message box through the user interface.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/zip_worker.h"
#include "platform/user_interface.h"

namespace tallwick::archive {

class TCustomZipArchiver : public ZipEvents {
 public:
  // Operations return this when the component is not ready for them.
  static constexpr int kNotReady = -255;

  // `ui` must outlive the component. The constructing thread counts as the
  // main thread (see SetMainThread).
  explicit TCustomZipArchiver(platform::UserInterface& ui);
  virtual ~TCustomZipArchiver();
  TCustomZipArchiver(const TCustomZipArchiver&) = delete;
  TCustomZipArchiver& operator=(const TCustomZipArchiver&) = delete;

  // --- Published properties, in declaration order ---
  bool Active() const { return active_; }
  void SetActive(bool active);
  int AddCompLevel() const { return props_.add_comp_level; }
  void SetAddCompLevel(int level) { props_.add_comp_level = level; }
  double AddFrom() const { return props_.add_from; }
  void SetAddFrom(double date_time) { props_.add_from = date_time; }
  AddOpts AddOptions() const { return props_.add_options; }
  void SetAddOptions(AddOpts options) { props_.add_options = options; }
  AddStoreExts AddStoreSuffixes() const { return props_.add_store_suffixes; }
  void SetAddStoreSuffixes(AddStoreExts suffixes) { props_.add_store_suffixes = suffixes; }
  archive::CodePage CodePage() const { return props_.code_page; }
  void SetCodePage(archive::CodePage code_page) { props_.code_page = code_page; }
  const std::string& EngineDirectory() const { return props_.engine_directory; }
  // Drops one trailing separator.
  void SetEngineDirectory(const std::string& folder);
  const std::string& ExtAddStoreSuffixes() const { return props_.ext_add_store_suffixes; }
  void SetExtAddStoreSuffixes(const std::string& text) { props_.ext_add_store_suffixes = text; }
  const std::string& ExtrBaseDir() const { return props_.extr_base_dir; }
  void SetExtrBaseDir(const std::string& folder) { props_.extr_base_dir = folder; }
  ExtrOpts ExtrOptions() const { return props_.extr_options; }
  void SetExtrOptions(ExtrOpts options) { props_.extr_options = options; }
  // The lines may be edited in place (clear, push_back) or assigned as a copy.
  std::vector<std::string>& FSpecArgs() { return props_.fspec_args; }
  const std::vector<std::string>& FSpecArgs() const { return props_.fspec_args; }
  void SetFSpecArgs(const std::vector<std::string>& lines) { props_.fspec_args = lines; }
  std::vector<std::string>& FSpecArgsExcl() { return props_.fspec_args_excl; }
  const std::vector<std::string>& FSpecArgsExcl() const { return props_.fspec_args_excl; }
  void SetFSpecArgsExcl(const std::vector<std::string>& lines) { props_.fspec_args_excl = lines; }
  DeleteOpts HowToDelete() const { return props_.how_to_delete; }
  void SetHowToDelete(DeleteOpts how) { props_.how_to_delete = how; }
  int PasswordReqCount() const { return props_.password_req_count; }
  // Values above 15 are stored as 15.
  void SetPasswordReqCount(int count);
  const std::string& RootDir() const { return props_.root_dir; }
  void SetRootDir(const std::string& folder) { props_.root_dir = folder; }
  const std::string& TempDir() const { return props_.temp_dir; }
  void SetTempDir(const std::string& folder) { props_.temp_dir = folder; }
  bool Trace() const { return props_.trace; }
  void SetTrace(bool trace) { props_.trace = trace; }
  bool Unattended() const { return props_.unattended; }
  void SetUnattended(bool unattended) { props_.unattended = unattended; }
  bool UseDirOnlyEntries() const { return props_.use_dir_only_entries; }
  void SetUseDirOnlyEntries(bool use) { props_.use_dir_only_entries = use; }
  bool Verbose() const { return props_.verbose; }
  void SetVerbose(bool verbose) { props_.verbose = verbose; }
  const std::string& VersionInfo() const { return version_info_; }
  void SetVersionInfo(const std::string&) {}  // read-only: writes are ignored
  // An archive from which Add takes entries as they are, compressed data,
  // CRC and sizes unchanged, for the files whose bytes equal the entry of the
  // same name there; every other file is compressed. Empty: none.
  const std::string& AddCopyFrom() const { return props_.add_copy_from; }
  void SetAddCopyFrom(const std::string& archive) { props_.add_copy_from = archive; }
  // With AddCopyFrom: masks (matched against whole entry names, letter case
  // aside) of the entries that come only from the files. Every other entry
  // of that archive goes into the new one as it is, unless a file gives an
  // entry of its name; an entry that matches a mask and has no file is left
  // out. Empty: only the files' entries are written.
  const std::vector<std::string>& AddCopyAllBut() const { return props_.add_copy_all_but; }
  void SetAddCopyAllBut(const std::vector<std::string>& masks) { props_.add_copy_all_but = masks; }
  // Masks of entries of AddCopyFrom that the caller read whole and checked
  // from that same file (for example by ExtractToMemory): copied without
  // being inflated again. Only sound while the file has not changed since.
  const std::vector<std::string>& AddCopyChecked() const { return props_.add_copy_checked; }
  void SetAddCopyChecked(const std::vector<std::string>& masks) { props_.add_copy_checked = masks; }
  const std::string& ZipFileName() const { return props_.zip_file_name; }
  // Stores the name and reads the archive's directory. Dropped while an
  // operation of this component runs.
  void SetZipFileName(const std::string& name);
  const std::string& Password() const { return props_.password; }
  void SetPassword(const std::string& password) { props_.password = password; }
  bool ConfirmErase() const { return props_.confirm_erase; }
  void SetConfirmErase(bool confirm) { props_.confirm_erase = confirm; }
  int64_t KeepFreeOnAllDisks() const { return props_.keep_free_on_all_disks; }
  void SetKeepFreeOnAllDisks(int64_t bytes) { props_.keep_free_on_all_disks = bytes; }
  int64_t KeepFreeOnDisk1() const { return props_.keep_free_on_disk1; }
  void SetKeepFreeOnDisk1(int64_t bytes) { props_.keep_free_on_disk1 = bytes; }
  int64_t MaxVolumeSize() const { return props_.max_volume_size; }
  void SetMaxVolumeSize(int64_t bytes) { props_.max_volume_size = bytes; }
  int64_t MinFreeVolumeSize() const { return props_.min_free_volume_size; }
  void SetMinFreeVolumeSize(int64_t bytes) { props_.min_free_volume_size = bytes; }
  SpanOpts SpanOptions() const { return props_.span_options; }
  void SetSpanOptions(SpanOpts options) { props_.span_options = options; }
  // Self-extractor settings: kept, never used by an operation here.
  std::string SFXCaption;
  std::string SFXCommandLine;
  std::string SFXDefaultDir;
  std::string SFXIcon;
  std::string SFXMessage;
  uint32_t SFXOptions = 0;
  int SFXOverWriteMode = 0;
  std::string SFXPath;

  // --- Operations ---
  // ErrCode after the operation, or kNotReady.
  int Extract();
  // Extract into memory: each selected file entry goes to `handler` instead
  // of a file (see TZipWorker::ExtractToMemory).
  int ExtractToMemory(TZipWorker::MemoryEntryHandler handler);
  int Add();
  // The library's version, 0 on failure (reported unless quiet), or kNotReady.
  int LoadUnzipEngine(bool quiet);
  int LoadZipEngine(bool quiet);
  // Release the explicit loads; nothing happens while not ready.
  void UnloadUnzipEngine();
  void UnloadZipEngine();

  // --- Run-time state ---
  int ErrCode() const { return worker_->err_code(); }
  const std::string& Message() const { return worker_->message(); }
  int SuccessCount() const { return worker_->success_count(); }
  const ZipDirectory& Directory() const { return worker_->directory(); }
  int Count() const { return static_cast<int>(worker_->directory().entries.size()); }
  const ZipProgress& Progress() const { return worker_->progress(); }
  // An operation of this component is under way.
  bool InOperation() const { return in_operation_; }
  // A ZipFileName assignment was dropped during an operation.
  bool Reentry() const { return reentry_; }
  TZipWorker& Worker() { return *worker_; }
  const TZipWorker& Worker() const { return *worker_; }

  // --- Component state ---
  // While designing or loading, the worker stays inactive and operations
  // are refused. Loaded() ends loading and hands Active to the worker.
  void SetDesigning(bool designing) { designing_ = designing; }
  void BeginLoading() { loading_ = true; }
  void Loaded();
  // The thread on which the user interface may be pumped and the cursor changed.
  void SetMainThread(std::thread::id id) { main_thread_ = id; }

 private:
  bool Ready() const;
  // Steps 1 to 4 of every operation, and step 6.
  void BeginOperation();
  void EndOperation();
  // Runs one operation framed by the steps above; an unexpected failure is
  // reported as `fallback_id` with its text appended.
  template <typename F>
  auto RunOperation(int fallback_id, F&& operation);

  platform::UserInterface& ui_;
  ZipSettings props_;
  bool active_ = false;
  bool designing_ = false;
  bool loading_ = false;
  bool in_operation_ = false;
  bool reentry_ = false;
  std::thread::id main_thread_;
  const std::string version_info_ = "1.78";
  std::unique_ptr<TZipWorker> worker_;
};

class TZipArchiver : public TCustomZipArchiver {
 public:
  using TCustomZipArchiver::TCustomZipArchiver;
};

}  // namespace tallwick::archive

// The working layer of the archive component: the settings one operation runs
// with, the events it raises, and the worker that runs Extract, Add and List,
// answers the engine libraries' callback, keeps progress and reports messages.
// One worker belongs to one component; workers share nothing, so components
// on different threads do not disturb each other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/engine/records.h"
#include "archive/engine_records.h"
#include "archive/engine_loader.h"
#include "archive/messages.h"
#include "archive/zip_dir_reader.h"
#include "platform/user_interface.h"

namespace tallwick::archive {

// The option sets, their enumerations and the record building come from
// archive/engine_records.h (namespace tallwick); the rest is here.
enum SpanOptsEnum { spNoVolumeName, spCompatName, spWipeFiles, spTryFormat };
using SpanOpts = EnumSet<SpanOptsEnum>;
// What an OnPasswordError handler decides.
enum class PasswordAction { paOk, paCancel, paCancelAll, paAbort };

// Every published setting, with the component's defaults. The component
// keeps one and copies it into the worker at the start of every operation.
struct ZipSettings {
  AddOpts add_options;
  int add_comp_level = 9;
  double add_from = 0;  // days since 1899-12-30, as a date-time
  AddStoreExts add_store_suffixes = kDefaultStoreSuffixes;
  CodePage code_page = CodePage::cpAuto;
  std::string engine_directory;
  std::string ext_add_store_suffixes;
  std::string extr_base_dir;
  ExtrOpts extr_options;
  std::vector<std::string> fspec_args;
  std::vector<std::string> fspec_args_excl;
  DeleteOpts how_to_delete = htdAllowUndo;
  int password_req_count = 1;  // 0 to 15
  std::string root_dir;
  std::string temp_dir;
  std::string add_copy_from;
  std::vector<std::string> add_copy_all_but;
  std::vector<std::string> add_copy_checked;
  bool trace = false;
  bool unattended = false;
  bool use_dir_only_entries = false;
  bool verbose = false;
  std::string zip_file_name;
  std::string password;
  bool confirm_erase = true;
  int64_t keep_free_on_all_disks = 0;
  int64_t keep_free_on_disk1 = 0;
  int64_t max_volume_size = 0;
  int64_t min_free_volume_size = 65536;
  SpanOpts span_options;
};

// Where an operation stands, as progress events report it.
struct ZipProgress {
  std::string item_name;
  int64_t item_size = 0;
  int64_t item_position = 0;
  int item_count = 0;   // files to process in this batch
  int item_number = 0;  // files begun so far
  int64_t total_size = 0;
  int64_t total_position = 0;
  int64_t bytes_written = 0;
  ProgressType last_kind = ProgressType::EndOfBatch;
};

class TCustomZipArchiver;

// The component's events. Each receives the sending component first. The
// program leaves them unassigned; an assigned one is called as noted.
struct ZipEvents {
  // After every callback action; setting `stop` requests cancel. When
  // assigned, pending user-interface messages are not processed.
  std::function<void(TCustomZipArchiver&, bool& stop)> OnCheckTerminate;
  std::function<void(TCustomZipArchiver&, const std::string& item, int64_t size,
                     int64_t position)> OnItemProgress;
  // Reported messages, caught errors, engine messages, verbose notes (code 0).
  std::function<void(TCustomZipArchiver&, int err_code, const std::string& message)> OnMessage;
  std::function<void(TCustomZipArchiver&, ProgressType, const std::string& file_name,
                     int64_t file_size)> OnProgress;
  std::function<void(TCustomZipArchiver&, const ZipProgress&)> OnProgressDetails;
  std::function<void(TCustomZipArchiver&)> OnTick;
  std::function<void(TCustomZipArchiver&, int64_t total_size, int64_t position)> OnTotalProgress;
  // Answers a box in place of the component's own dialog: `result` comes in
  // as the box's context number; a value 1 to 10 on return is the answer.
  std::function<void(TCustomZipArchiver&, const std::string& title, std::string& text,
                     int& result, unsigned buttons)> OnZipDialog;
  // The first source of message texts: set `text` to override number `ident`.
  std::function<void(TCustomZipArchiver&, int ident, std::string& text)> OnZipStr;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, bool& overwrite)>
      OnCopyZipOverwrite;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, uint32_t found_crc,
                     uint32_t stored_crc, bool& extract)> OnCRC32Error;
  std::function<void(TCustomZipArchiver&)> OnDirUpdate;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, bool is_newer,
                     bool& overwrite)> OnExtractOverwrite;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, UnZipSkipTypes reason,
                     int err_code)> OnExtractSkipped;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, std::string& comment,
                     bool& changed)> OnFileComment;
  std::function<void(TCustomZipArchiver&, const std::string& file_name, std::string& extra,
                     bool& changed)> OnFileExtra;
  std::function<void(TCustomZipArchiver&, int position)> OnNewName;
  // Replaces the password question of the engines.
  std::function<void(TCustomZipArchiver&, bool is_zip_action, std::string& new_password,
                     const std::string& for_file, unsigned& repeat_count,
                     PasswordAction& action)> OnPasswordError;
  std::function<void(TCustomZipArchiver&, std::string& new_name, const std::string& ext_name,
                     bool& changed)> OnSetAddName;
  std::function<void(TCustomZipArchiver&, std::string& new_name, bool& changed)> OnSetExtName;
  std::function<void(TCustomZipArchiver&, int position)> OnSetNewName;
  std::function<void(TCustomZipArchiver&, int disk_seq_no, int disk_total,
                     const std::string& drive, bool& stop)> OnGetNextDisk;
  std::function<void(TCustomZipArchiver&, int previous_disk, const std::string& volume_name,
                     int& action)> OnStatusDisk;
};

// Message box kinds and their icons; buttons are ZipButton bits.
struct ZipBox {
  ZipBoxKind kind = ZipBoxKind::kInformation;
  int context = kBoxContextReported;
  unsigned buttons = kZipButtonOk;
};

// State of one operation, messages, dialogs, progress and the busy cursor.
class TZipBase {
 public:
  TZipBase(TCustomZipArchiver& owner, platform::UserInterface& ui);
  virtual ~TZipBase() = default;
  TZipBase(const TZipBase&) = delete;
  TZipBase& operator=(const TZipBase&) = delete;

  ZipSettings& settings() { return settings_; }
  const ZipSettings& settings() const { return settings_; }
  ZipEvents& events() { return events_; }
  platform::UserInterface& ui() { return ui_; }

  int err_code() const { return err_code_; }
  const std::string& message() const { return message_; }
  int success_count() const { return success_count_; }
  const ZipProgress& progress() const { return progress_; }
  bool on_main_thread() const { return on_main_thread_; }
  bool cancel() const { return cancel_; }
  void set_cancel(bool cancel) { cancel_ = cancel; }
  int busy_depth() const { return busy_depth_; }

  // Text of message `id`: the OnZipStr handler, then the catalogue; empty
  // when neither has one.
  std::string ZipLoadStr(int id);
  // An error for `id`, its text filled with `args` ("id = N " without text).
  EZipArchiver MakeError(int id, const std::vector<FormatArg>& args = {}, bool display = true);

  // Reports message `id` with `appended` after its text: ErrCode, last
  // message, an information box unless unattended, then OnMessage.
  void ShowZipMessage(int id, const std::string& appended = {});
  // Reports a caught error: an error box when it asks for one and not unattended.
  void ShowExceptionError(const EZipArchiver& error);
  // A note passed to OnMessage with code 0 when verbose.
  void VerboseNote(const std::string& text);
  // Passes a message to OnMessage, when assigned, as an event of the worker.
  void NotifyMessage(int code, const std::string& text);

  // Shows a box through OnZipDialog or the user interface; returns the
  // button chosen as a ZipButton bit (0 when closed without one).
  unsigned ZipMessageDialog(const std::string& text, const ZipBox& box);

  // Nested busy-cursor requests; nothing changes off the main thread.
  void StartWaitCursor();
  void StopWaitCursor();

 protected:
  void ResetProgress();
  void ReportProgress(ProgressType kind, const std::string& item, int64_t value);
  // Calls an event handler; a failure is recorded (its text kept for the
  // rest of the Execute) and requests cancel, as engines cannot unwind.
  template <typename F>
  void Guarded(F&& call);
  // The event sender.
  TCustomZipArchiver& owner_;
  platform::UserInterface& ui_;
  ZipSettings settings_;
  ZipEvents events_;
  int err_code_ = -1;
  std::string message_;
  int success_count_ = 0;
  bool cancel_ = false;
  bool on_main_thread_ = true;
  int busy_depth_ = 0;
  ZipProgress progress_;
  std::string event_error_;  // text of the first event-handler failure in an Execute
  bool event_failed_ = false;
};

// Runs the operations of one component.
class TZipWorker : public TZipBase, private ZipDirHost {
 public:
  TZipWorker(TCustomZipArchiver& owner, platform::UserInterface& ui);
  ~TZipWorker() override;

  bool active() const { return active_; }
  // Activating with a list pending reads the directory at once.
  void SetActive(bool active);

  // Stores the name and reads the directory (or marks it pending when inactive).
  void SetZipFileName(const std::string& name);

  // Called around every operation of the component.
  void Start(bool on_main_thread);
  void Done();

  // Reads the archive's directory; returns ErrCode.
  int List();
  void Extract();
  // Extract, with each selected file entry handed to `handler` (its name as
  // stored and its bytes, inflated and checked) instead of written to a file.
  // The handler returns false to stop; the bytes live only during the call.
  using MemoryEntryHandler = std::function<bool(const std::string& name, std::string_view bytes)>;
  void ExtractToMemory(MemoryEntryHandler handler);
  void Add();
  // Loads with the explicit-load bit; 0 on failure, reported unless quiet.
  int LoadEngine(TEngineLoader& loader, bool quiet);
  void UnloadEngine(TEngineLoader& loader);

  TUnzEngine& unz_engine() { return unz_engine_; }
  TZipEngine& zip_engine() { return zip_engine_; }
  const ZipDirectory& directory() const { return reader_.directory(); }
  bool add_running() const { return add_running_; }
  bool extract_running() const { return extract_running_; }
  bool busy() const { return add_running_ || extract_running_; }
  bool reentry() const { return reentry_; }
  void set_reentry(bool reentry) { reentry_ = reentry; }
  bool list_pending() const { return list_pending_; }

  // The one callback of the engine libraries; finds its worker through the
  // caller token.
  static int32_t Callback(EngineCallbackRecord* record);

 private:
  int32_t HandleCallback(EngineCallbackRecord& record);
  void HandleAction(EngineCallbackRecord& record);
  // The record's text, with a catalogue text in front when the action word
  // carries a message number.
  std::string CallbackText(const EngineCallbackEvent& event);
  void AnswerPassword(EngineCallbackRecord& record, const EngineCallbackEvent& event);
  void RunAdd();
  // Loads `engine` for one operation; shows the error and returns false when
  // it cannot be loaded.
  bool AcquireEngine(TEngineLoader& engine);
  // Calls ExecuteExtract or ExecuteAdd: a component error is shown with what
  // the event handlers added to it, any other failure as `fatal_message`.
  void RunExecute(void (TZipWorker::*execute)(), int fatal_message);
  // The worker's settings as the record builders take them.
  EngineProperties RecordProperties() const;
  // Build the command record, check the target folder, and Execute.
  void ExecuteExtract();
  void ExecuteAdd();
  // Callbacks come back to this worker.
  EngineCallContext CallContext();
  // Creates `folder` first when `create`; raises `missing_message` when it is
  // not there.
  void RequireFolder(const std::string& folder, bool create, int missing_message);
  // Forgets what the previous run's callbacks left behind.
  void PrepareExecute();

  // ZipDirHost: the directory reader reaches the user through the worker.
  unsigned ShowMessageBox(ZipBoxKind kind, int context, std::string_view text,
                          unsigned buttons) override;
  std::string MessageText(int number) override;
  void Progress(ProgressType type, std::string_view item, int64_t size) override;
  bool CancelRequested() override { return cancel_; }
  void SetBusyCursor(bool busy) override;
  void OnMessage(int err_code, std::string_view text) override;
  void OnNewName(int position) override;
  void OnDirUpdate() override;

  bool active_ = false;
  bool add_running_ = false;
  bool extract_running_ = false;
  bool reentry_ = false;
  bool list_pending_ = false;
  bool destroying_ = false;
  MemoryEntryHandler memory_handler_;  // set during ExtractToMemory
  TUnzEngine unz_engine_;
  TZipEngine zip_engine_;
  ZipDirReader reader_;
};

}  // namespace tallwick::archive

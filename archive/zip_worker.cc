/*
 * Gives the archive component its messages, boxes, progress and busy cursor (TZipBase) and runs
 * listing, extraction and adding (TZipWorker). Texts come from the OnZipStr handler or the
 * catalogue, and boxes come from OnZipDialog or the platform UI. Every user handler runs inside
 * Guarded, which keeps the first failure's text and sets cancel_. Extract and Add check their
 * preconditions, take an engine, build a command record from settings_ and execute it. The engine
 * calls back through the static Callback into HandleAction, which updates progress_, err_code_ and
 * message_ and answers questions. The worker also serves the directory reader as its ZipDirHost,
 * so listing uses the same events.
 */
#include "archive/zip_worker.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "archive/messages.h"
#include "archive/shown_name.h"
#include "platform/file_system.h"

namespace tallwick::archive {
namespace {

namespace fs = std::filesystem;

// Runs a callable when the scope ends, however it ends.
template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  // The callable runs from a destructor, also while an exception unwinds, so it must not throw.
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

// Password boxes, and any value outside the enum, get MessageKind::kNone.
platform::MessageKind KindOf(ZipBoxKind kind) {
  switch (kind) {
    case ZipBoxKind::kWarning:
      return platform::MessageKind::kWarning;
    case ZipBoxKind::kError:
      return platform::MessageKind::kError;
    case ZipBoxKind::kInformation:
      return platform::MessageKind::kInformation;
    case ZipBoxKind::kQuestion:
      return platform::MessageKind::kQuestion;
    case ZipBoxKind::kPassword:
      break;
  }
  return platform::MessageKind::kNone;
}

// Buttons in caption order (catalogue 10220 + index) with their results.
constexpr platform::DialogResult kButtonResults[] = {
    platform::DialogResult::kYes,    platform::DialogResult::kNo,
    platform::DialogResult::kOk,     platform::DialogResult::kCancel,
    platform::DialogResult::kAbort,  platform::DialogResult::kRetry,
    platform::DialogResult::kIgnore, platform::DialogResult::kAll,
    platform::DialogResult::kNoToAll, platform::DialogResult::kYesToAll,
};

// Index i of the table is ZipButton bit 1 << i, so kRetry at index 5 gives 32; a result not in the
// table gives 0, meaning no button.
unsigned ButtonOfResult(platform::DialogResult result) {
  for (unsigned i = 0; i < std::size(kButtonResults); ++i) {
    if (kButtonResults[i] == result) return 1u << i;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZipBase

TZipBase::TZipBase(TCustomZipArchiver& owner, platform::UserInterface& ui)
    : owner_(owner), ui_(ui) {}

// Keeps any exception from escaping. Only the first failure's text goes into event_error_, and
// every failure sets event_failed_ and cancel_, which HandleCallback turns into an answer to the
// engine.
template <typename F>
void TZipBase::Guarded(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    if (!event_failed_) event_error_ = e.what();
    event_failed_ = true;
    cancel_ = true;
  } catch (...) {
    if (!event_failed_) event_error_ = "unknown exception";
    event_failed_ = true;
    cancel_ = true;
  }
}

// A non-empty answer from OnZipStr wins. Otherwise the catalogue is asked, but only for numbers
// from 10000 up; smaller numbers give an empty text.
std::string TZipBase::ZipLoadStr(int id) {
  if (events_.OnZipStr) {
    std::string text;
    Guarded([&] { events_.OnZipStr(owner_, id, text); });
    if (!text.empty()) return text;
  }
  if (id >= 10000) return std::string(ZipCatalogueText(id));
  return {};
}

EZipArchiver TZipBase::MakeError(int id, const std::vector<FormatArg>& args, bool display) {
  std::string pattern = ZipLoadStr(id);
  // Without a pattern the text becomes e.g. "id = 10122 " (the empty %s leaves a trailing space),
  // and args go unused.
  std::string text = pattern.empty() ? FormatText("id = %d %s", {int64_t{id}, std::string()})
                                     : FormatText(pattern, args);
  return EZipArchiver(id, text, display);
}

void TZipBase::ShowZipMessage(int id, const std::string& appended) {
  std::string text = ZipLoadStr(id);
  if (text.empty()) {
    text = FormatText(
        "The message table is probably not linked to the executable\nMissing String ID is: %d ",
        {int64_t{id}});
  }
  // err_code_ and message_ are set before the box so they hold the message even if a handler reads
  // them.
  text += appended;
  err_code_ = id;
  message_ = text;
  // Unattended runs skip only the box; OnMessage still fires, after it.
  if (!settings_.unattended) {
    ZipMessageDialog(text, {ZipBoxKind::kInformation, kBoxContextReported, kZipButtonOk});
  }
  if (events_.OnMessage) Guarded([&] { events_.OnMessage(owner_, id, text); });
}

void TZipBase::ShowExceptionError(const EZipArchiver& error) {
  err_code_ = error.number();
  message_ = error.what();
  // display() only decides the box; err_code_, message_ and OnMessage follow every caught error.
  if (error.display() && !settings_.unattended) {
    ZipMessageDialog(message_, {ZipBoxKind::kError, kBoxContextCaught, kZipButtonOk});
  }
  if (events_.OnMessage) {
    const std::string text = message_;
    Guarded([&] { events_.OnMessage(owner_, error.number(), text); });
  }
}

void TZipBase::VerboseNote(const std::string& text) {
  if (settings_.verbose && events_.OnMessage) {
    Guarded([&] { events_.OnMessage(owner_, 0, text); });
  }
}

void TZipBase::NotifyMessage(int code, const std::string& text) {
  if (events_.OnMessage) Guarded([&] { events_.OnMessage(owner_, code, text); });
}

unsigned TZipBase::ZipMessageDialog(const std::string& text, const ZipBox& box) {
  std::string title = ui_.ApplicationTitle();
  // With verbose on, a title "App" and context 10000 becomes "App   (10000)".
  if (settings_.verbose) title = FormatText("%s   (%d)", {title, int64_t{box.context}});
  if (events_.OnZipDialog) {
    // The handler starts with the context number as its result. Only a value from 1 to 10 is read
    // as a DialogResult and mapped to a button; an untouched 10000 or 10001 falls through to the
    // platform box.
    int result = box.context;
    std::string shown = text;
    Guarded([&] { events_.OnZipDialog(owner_, title, shown, result, box.buttons); });
    if (result >= 1 && result <= 10) {
      return ButtonOfResult(static_cast<platform::DialogResult>(result));
    }
  }
  platform::MessageBoxRequest request;
  request.kind = KindOf(box.kind);
  request.title = title;
  request.text = text;
  // Each bit set in box.buttons adds that button, captioned kMsgButtonYes plus the bit index;
  // Ok|Cancel gives bits 2 and 3.
  for (unsigned i = 0; i < std::size(kButtonResults); ++i) {
    if ((box.buttons & (1u << i)) != 0) {
      request.buttons.push_back(
          {kButtonResults[i], ZipLoadStr(kMsgButtonYes + static_cast<int>(i))});
    }
  }
  return ButtonOfResult(ui_.ShowMessageBox(request));
}

void TZipBase::StartWaitCursor() {
  if (!on_main_thread_) return;
  // Nested starts are counted, and only the outermost pair changes the cursor; off the main thread
  // nothing happens.
  if (busy_depth_++ == 0) ui_.SetBusyCursor(true);
}

void TZipBase::StopWaitCursor() {
  // An unmatched stop is ignored so the depth never goes below zero.
  if (!on_main_thread_ || busy_depth_ == 0) return;
  if (--busy_depth_ == 0) ui_.SetBusyCursor(false);
}

void TZipBase::ResetProgress() { progress_ = ZipProgress(); }

// Updates the shared progress_ before any handler runs. NewFile sizes the item and bumps
// item_number, ProgressUpdate adds to item and total positions, and ExtraUpdate adds to the item
// only.
void TZipBase::ReportProgress(ProgressType kind, const std::string& item, int64_t value) {
  ZipProgress& p = progress_;
  switch (kind) {
    case ProgressType::NewFile:
      p.item_name = item;
      p.item_size = value;
      p.item_position = 0;
      ++p.item_number;
      break;
    case ProgressType::ProgressUpdate:
      p.item_position += value;
      p.total_position += value;
      break;
    case ProgressType::EndOfBatch:
      p.item_name.clear();
      p.item_size = 0;
      p.item_position = 0;
      break;
    case ProgressType::TotalFiles2Process:
      p.item_count = static_cast<int>(value);
      // A new file count restarts numbering, so the next NewFile is number 1.
      p.item_number = 0;
      break;
    case ProgressType::TotalSize2Process:
      p.total_size = value;
      p.total_position = 0;
      break;
    case ProgressType::NewExtra:
      p.item_name = item;
      p.item_size = value;
      p.item_position = 0;
      break;
    case ProgressType::ExtraUpdate:
      p.item_position += value;
      break;
  }
  p.last_kind = kind;
  if (events_.OnProgress) {
    Guarded([&] { events_.OnProgress(owner_, kind, p.item_name, value); });
  }
  // Totals reports leave item progress unchanged, so OnItemProgress skips them; OnTotalProgress
  // fires only when a total changes.
  if (events_.OnItemProgress && kind != ProgressType::TotalFiles2Process &&
      kind != ProgressType::TotalSize2Process) {
    Guarded([&] { events_.OnItemProgress(owner_, p.item_name, p.item_size, p.item_position); });
  }
  if (events_.OnTotalProgress &&
      (kind == ProgressType::ProgressUpdate || kind == ProgressType::TotalSize2Process)) {
    Guarded([&] { events_.OnTotalProgress(owner_, p.total_size, p.total_position); });
  }
  if (events_.OnProgressDetails) Guarded([&] { events_.OnProgressDetails(owner_, p); });
}

// ---------------------------------------------------------------------------
// TZipWorker

TZipWorker::TZipWorker(TCustomZipArchiver& owner, platform::UserInterface& ui)
    : TZipBase(owner, ui), unz_engine_(*this), zip_engine_(*this), reader_(*this) {}

TZipWorker::~TZipWorker() {
  active_ = false;
  // Set before the stop requests, so a callback still arriving is answered with continue and
  // reaches no handler.
  destroying_ = true;
  // Only an Execute of this worker can be under way (the worker being
  // destroyed from inside a callback); a library shared with other
  // components must not be told to stop their work.
  if ((unz_engine_.usage() & TEngineLoader::kInExecute) != 0) unz_engine_.SendStop();
  if ((zip_engine_.usage() & TEngineLoader::kInExecute) != 0) zip_engine_.SendStop();
  cancel_ = true;
  reader_.directory() = ZipDirectory();
}

void TZipWorker::SetActive(bool active) {
  active_ = active;
  // A List asked for while inactive runs once the worker becomes active.
  if (active_ && list_pending_) List();
}

void TZipWorker::SetZipFileName(const std::string& name) {
  settings_.zip_file_name = name;
  // Each name change re-reads the directory, or defers that until active.
  List();
}

void TZipWorker::Start(bool on_main_thread) {
  reentry_ = false;
  on_main_thread_ = on_main_thread;
}

void TZipWorker::Done() {}

// Copies the settings into the reader's options on every call, so changes since the last List
// apply, and then takes the reader's code and text as the worker's own.
int TZipWorker::List() {
  if (!active_) {
    list_pending_ = true;
    // Nothing is read; the directory keeps what it had.
    return 0;
  }
  list_pending_ = false;
  ZipDirOptions options;
  options.code_page = settings_.code_page;
  options.use_dir_only_entries = settings_.use_dir_only_entries;
  options.unattended = settings_.unattended;
  options.verbose = settings_.verbose;
  reader_.set_options(options);
  reader_.List(fs::path(settings_.zip_file_name));
  err_code_ = reader_.err_code();
  message_ = reader_.last_message();
  return err_code_;
}

int TZipWorker::LoadEngine(TEngineLoader& loader, bool quiet) {
  try {
    // Returns what LoadWithMinimum returns, or 0 when it throws; quiet hides the report, not the
    // failure.
    return loader.LoadWithMinimum(TEngineLoader::kNeededVersion, /*explicit_load=*/true);
  } catch (const EZipArchiver& error) {
    if (!quiet) ShowExceptionError(error);
    return 0;
  }
}

void TZipWorker::UnloadEngine(TEngineLoader& loader) { loader.Release(TEngineLoader::kExplicit); }

// Steps run in order: the archive must be named and listed (listed again once when empty), no
// extract may be running, and no entries may overlap. Only then is the engine taken and the
// command run.
void TZipWorker::Extract() {
  success_count_ = 0;
  err_code_ = 0;
  message_.clear();
  const int saved_request_count = settings_.password_req_count;
  bool request_count_changed = false;
  bool started = false;
  bool engine_acquired = false;
  // Undoes only what was set up: the password count if changed, the engine use if acquired, and
  // cancel_ and the running flag if started.
  ScopeExit finish([&] {
    // FSpecArgs is empty after every Extract, whichever step it stopped at.
    settings_.fspec_args.clear();
    if (request_count_changed) settings_.password_req_count = saved_request_count;
    if (engine_acquired) unz_engine_.Release(TEngineLoader::kInOperation);
    if (started) {
      cancel_ = false;
      extract_running_ = false;
    }
  });

  if (settings_.zip_file_name.empty()) {
    ShowZipMessage(kMsgNoZipFile);
    return;
  }
  if (reader_.directory().entries.empty()) {
    List();
    if (reader_.directory().entries.empty()) {
      // When List reported a problem its code stands; an archive that opened but holds no entries
      // gets kMsgZipCouldNotBeOpened.
      if (err_code_ == 0) ShowZipMessage(kMsgZipCouldNotBeOpened);
      return;
    }
  }
  if (extract_running_) return;
  // Entries that share their stored data would inflate it once per entry.
  if (!reader_.directory().overlapping_entries.empty()) {
    ShowExceptionError(MakeError(kMsgOverlappingEntries, {reader_.directory().overlapping_entries}));
    return;
  }
  // With no password and no one to ask, password requests drop to 0 for this run only; the cleanup
  // restores the saved count.
  if (settings_.unattended && settings_.password.empty() && !events_.OnPasswordError) {
    settings_.password_req_count = 0;
    request_count_changed = true;
    ShowZipMessage(kMsgUnattendedExtract);
  }
  cancel_ = false;
  extract_running_ = true;
  started = true;
  if (!AcquireEngine(unz_engine_)) return;
  engine_acquired = true;
  RunExecute(&TZipWorker::ExecuteExtract, kMsgFatalUnzEngine);
}

void TZipWorker::ExtractToMemory(MemoryEntryHandler handler) {
  // The handler lives only for this Extract. While it is set, the record asks for extraction to
  // memory and each entry's bytes reach it.
  memory_handler_ = std::move(handler);
  ScopeExit forget([&] { memory_handler_ = nullptr; });
  Extract();
}

void TZipWorker::Add() {
  success_count_ = 0;
  RunAdd();
  // The directory is read again only when at least one file was added.
  if (success_count_ > 0) List();
}

void TZipWorker::RunAdd() {
  bool started = false;
  bool engine_acquired = false;
  ScopeExit finish([&] {
    // FSpecArgs and FSpecArgsExcl are empty after every Add.
    settings_.fspec_args.clear();
    settings_.fspec_args_excl.clear();
    if (started) StopWaitCursor();
    if (engine_acquired) zip_engine_.Release(TEngineLoader::kInOperation);
    if (started) {
      cancel_ = false;
      add_running_ = false;
    }
  });

  AddOpts& options = settings_.add_options;
  if (settings_.fspec_args.empty()) {
    // With no file specs, update or freshen becomes a freshen of every entry: Update is cleared,
    // Freshen set, and "*.*" used.
    if (options.Has(AddFreshen) || options.Has(AddUpdate)) {
      options.Exclude(AddUpdate).Include(AddFreshen);
      settings_.fspec_args.push_back("*.*");
    } else {
      ShowZipMessage(kMsgNoFilesToZip);
      return;
    }
  }
  if (settings_.zip_file_name.empty()) {
    ShowZipMessage(kMsgNoZipFile);
    return;
  }
  // An encrypted unattended add cannot prompt, so it needs the password up front.
  if (settings_.unattended && options.Has(AddEncrypt) &&
      settings_.password.empty()) {
    ShowZipMessage(kMsgUnattendedNeedsPassword);
    return;
  }
  if (add_running_) return;
  // The engine is taken before add_running_ is set, so a failed load leaves nothing for the
  // cleanup to reset.
  if (!AcquireEngine(zip_engine_)) return;
  engine_acquired = true;
  add_running_ = true;
  cancel_ = false;
  started = true;
  StartWaitCursor();
  RunExecute(&TZipWorker::ExecuteAdd, kMsgFatalZipEngine);
}

// The engine use taken here is dropped by Release(kInOperation) in the caller's cleanup; a load
// error is reported and gives false.
bool TZipWorker::AcquireEngine(TEngineLoader& engine) {
  try {
    engine.LoadWithMinimum(TEngineLoader::kNeededVersion, /*explicit_load=*/false);
    return true;
  } catch (const EZipArchiver& error) {
    ShowExceptionError(error);
    return false;
  }
}

// An engine error is reported with the first handler failure's text appended; any other exception
// becomes fatal_message. Either way success_count_ ends at 0.
void TZipWorker::RunExecute(void (TZipWorker::*execute)(), int fatal_message) {
  try {
    (this->*execute)();
  } catch (const EZipArchiver& error) {
    success_count_ = 0;
    ShowExceptionError(EZipArchiver(error.number(), error.what() + event_error_, error.display()));
  } catch (const std::exception&) {
    success_count_ = 0;
    ShowZipMessage(fatal_message);
  }
}

// ---------------------------------------------------------------------------
// Command records

EngineProperties TZipWorker::RecordProperties() const {
  const ZipSettings& s = settings_;
  EngineProperties p;
  p.add_options = s.add_options;
  p.extr_options = s.extr_options;
  p.add_comp_level = s.add_comp_level;
  p.add_from = s.add_from;
  p.add_store_suffixes = s.add_store_suffixes;
  p.ext_add_store_suffixes = s.ext_add_store_suffixes;
  p.code_page = s.code_page;
  p.how_to_delete = s.how_to_delete;
  p.password_req_count = s.password_req_count;
  p.password = s.password;
  p.zip_file_name = s.zip_file_name;
  p.root_dir = s.root_dir;
  p.extr_base_dir = s.extr_base_dir;
  p.temp_dir = s.temp_dir;
  p.copy_from = s.add_copy_from;
  p.copy_all_but = s.add_copy_all_but;
  p.copy_checked = s.add_copy_checked;
  // Set only while ExtractToMemory has a handler in place.
  p.extract_to_memory = static_cast<bool>(memory_handler_);
  p.fspec_args = s.fspec_args;
  p.fspec_args_excl = s.fspec_args_excl;
  p.trace = s.trace;
  p.verbose = s.verbose;
  p.unattended = s.unattended;
  return p;
}

// The engine hands caller back in every callback record, and the static Callback casts it to the
// worker.
EngineCallContext TZipWorker::CallContext() {
  EngineCallContext context;
  context.caller = this;
  context.callback = &TZipWorker::Callback;
  return context;
}

// Creation errors are ignored; the existence check afterwards decides, and throws missing_message
// with the folder name.
void TZipWorker::RequireFolder(const std::string& folder, bool create, int missing_message) {
  if (create) {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  if (!platform::FolderExists(folder)) throw MakeError(missing_message, {folder});
}

// Clears the failure record so event_error_ holds only this run's handler failure.
void TZipWorker::PrepareExecute() {
  event_error_.clear();
  event_failed_ = false;
  ResetProgress();
}

void TZipWorker::ExecuteExtract() {
  const ZipSettings& s = settings_;
  EngineCallContext context = CallContext();
  context.unzip_version = unz_engine_.version();
  UnzCommand command(RecordProperties(), context);
  // The target folder is checked only for a real extraction, not for a test or extraction to
  // memory.
  if (!s.extr_base_dir.empty() && !s.extr_options.Has(ExtrTest) && !memory_handler_) {
    RequireFolder(s.extr_base_dir, s.extr_options.Has(ExtrForceDirs), kMsgExtractDirMustExist);
  }
  PrepareExecute();
  success_count_ = unz_engine_.Execute(command.record());
}

void TZipWorker::ExecuteAdd() {
  const ZipSettings& s = settings_;
  ZipCommand command(RecordProperties(), CallContext());
  // The archive's folder: its path up to and including the last separator.
  const size_t slash = s.zip_file_name.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : s.zip_file_name.substr(0, slash + 1);
  if (!folder.empty()) {
    RequireFolder(folder, s.add_options.Has(AddForceDest), kMsgDestinationMustExist);
  }
  PrepareExecute();
  success_count_ = zip_engine_.Execute(command.record());
}

// ---------------------------------------------------------------------------
// The callback

int32_t TZipWorker::Callback(EngineCallbackRecord* record) {
  if (record == nullptr) return ENGINE_CALLBACK_CONTINUE;
  auto* worker = static_cast<TZipWorker*>(record->caller);
  // For a worker being destroyed the engine is told to continue and no handler runs.
  if (worker == nullptr || worker->destroying_) return ENGINE_CALLBACK_CONTINUE;
  return worker->HandleCallback(*record);
}

int32_t TZipWorker::HandleCallback(EngineCallbackRecord& record) {
  // Nothing may unwind into the library's frames.
  Guarded([&] { HandleAction(record); });
  // OnCheckTerminate may set cancel; without it, pending UI messages are processed, but only on
  // the main thread.
  if (events_.OnCheckTerminate) {
    bool stop = false;
    Guarded([&] { events_.OnCheckTerminate(owner_, stop); });
    if (stop) cancel_ = true;
  } else if (on_main_thread_) {
    Guarded([&] { ui_.ProcessPendingMessages(); });
  }
  // A handler failure outranks a cancel request.
  if (event_failed_) return ENGINE_CALLBACK_HANDLER_FAILED;
  return cancel_ ? ENGINE_CALLBACK_CANCEL : ENGINE_CALLBACK_CONTINUE;
}

std::string TZipWorker::CallbackText(const EngineCallbackEvent& event) {
  // The engine's part of the text holds entry names: shown escaped and cut
  // (the catalogue's part is ours and may hold line breaks).
  if (event.message_number == 0) return ShownText(event.text);
  EngineCallbackEvent shown = event;
  // The engine's text from position onwards is escaped and passed on with position 0; position 3
  // in "xx:name" keeps "name", and a position past the end keeps nothing.
  shown.text = ShownText(std::string_view(event.text).substr(
      std::min<size_t>(static_cast<size_t>(event.position), event.text.size())));
  shown.position = 0;
  return CallbackMessageText(shown, ZipLoadStr(event.message_number));
}

void TZipWorker::HandleAction(EngineCallbackRecord& record) {
  const EngineCallbackEvent event = DecodeCallbackRecord(record);
  switch (event.action) {
    case kEngineActionTick:
      if (events_.OnTick) events_.OnTick(owner_);
      break;
    case kEngineActionNewFile:
      progress_.bytes_written = record.extra.bytes_written;
      ReportProgress(ProgressType::NewFile, CallbackText(event), event.arg2);
      break;
    case kEngineActionProgress:
      progress_.bytes_written = record.extra.bytes_written;
      ReportProgress(ProgressType::ProgressUpdate, {}, event.arg2);
      break;
    case kEngineActionEndOfBatch:
      progress_.bytes_written = record.extra.bytes_written;
      ReportProgress(ProgressType::EndOfBatch, {}, 0);
      break;
    case kEngineActionMessage: {
      const std::string text = CallbackText(event);
      int code = 0;
      // A nonzero arg1 marks an error and sets the worker's code and text; other notes go out with
      // code 0.
      if (event.arg1 != 0) {
        err_code_ = MessageErrCode(event);
        message_ = text;
        code = err_code_;
      }
      if (events_.OnMessage) events_.OnMessage(owner_, code, text);
      break;
    }
    case kEngineActionTotalFiles:
      ReportProgress(ProgressType::TotalFiles2Process, {}, event.arg2);
      break;
    case kEngineActionTotalSize:
      ReportProgress(ProgressType::TotalSize2Process, {}, static_cast<int64_t>(TotalSize(event)));
      break;
    case kEngineActionPassword:
      AnswerPassword(record, event);
      break;
    case kEngineActionCrcError:
      ReplyCrcError(record);
      break;
    case kEngineActionSkipped:
      if (event.arg1 != 0) err_code_ = SkippedErrCode(event);
      if (events_.OnExtractSkipped) {
        events_.OnExtractSkipped(owner_, CallbackText(event), SkipReason(event), event.arg1);
      }
      break;
    case kEngineActionMemoryEntry: {
      // arg2 is the byte count at extra_data; a handler answering false cancels the operation.
      const std::string_view bytes(static_cast<const char*>(record.extra.extra_data), event.arg2);
      if (memory_handler_ && !memory_handler_(event.text, bytes)) cancel_ = true;
      break;
    }
    case kEngineActionStreamSize:
      // No memory stream is ever the target here: the resize fails.
      record.arg1 = 1;
      record.arg2 = 0;
      break;
    case kEngineActionExtraBegin: {
      // The catalogue's text for this step, kMsgExtraProgressBase plus arg1, is preferred over the
      // engine's.
      std::string item = ZipLoadStr(kMsgExtraProgressBase + event.arg1);
      if (item.empty()) item = CallbackText(event);
      ReportProgress(ProgressType::NewExtra, item, event.arg2);
      break;
    }
    case kEngineActionExtraProgress:
      ReportProgress(ProgressType::ExtraUpdate, {}, event.arg2);
      break;
    default:
      // Questions 7, 10, 12, 14 and 17 get no reply: the engine's default holds.
      break;
  }
}

// The password comes from OnPasswordError, from nowhere in unattended mode, or from a dialog.
// Every path ends in ReplyPassword, with an empty password for any declined or failed request.
void TZipWorker::AnswerPassword(EngineCallbackRecord& record, const EngineCallbackEvent& event) {
  const bool adding = event.from_zip_engine;
  const std::string for_file = CallbackText(event);
  unsigned repeat = event.arg2;
  std::string password;
  if (events_.OnPasswordError) {
    PasswordAction action = PasswordAction::paOk;
    events_.OnPasswordError(owner_, adding, password, for_file, repeat, action);
    // Clearing action_word is also how the dialog's third button answers.
    if (action == PasswordAction::paCancelAll) record.action_word = 0;
    if (action == PasswordAction::paAbort) cancel_ = true;
    if (action != PasswordAction::paOk) password.clear();
  } else if (settings_.unattended) {
    ShowZipMessage(adding ? kMsgNoAddPassword : kMsgNoExtractPassword);
  } else {
    using platform::DialogResult;
    // Captions are catalogue offsets 2 and 3 (Ok, Cancel), and 7 for the third button.
    std::vector<platform::DialogButton> buttons = {
        {DialogResult::kOk, ZipLoadStr(kMsgButtonYes + 2)},
        {DialogResult::kCancel, ZipLoadStr(kMsgButtonYes + 3)}};
    if (!adding) buttons.push_back({DialogResult::kAll, ZipLoadStr(kMsgButtonYes + 7)});
    platform::PasswordAnswer answer = ui_.AskPassword({"Password", "Enter Password ", buttons});
    switch (answer.result) {
      case DialogResult::kOk:
        password = answer.text;
        break;
      case DialogResult::kCancel:
        break;
      case DialogResult::kAll:
        record.action_word = 0;
        break;
      // Closing the dialog any other way aborts the whole operation.
      default:
        cancel_ = true;
        break;
    }
    // A new add password is asked twice; a mismatch reports kMsgPasswordsDiffer and sends none.
    if (adding && !password.empty()) {
      buttons.resize(2);
      platform::PasswordAnswer confirm =
          ui_.AskPassword({"Password", "Confirm Password ", buttons});
      if (confirm.result != DialogResult::kOk) {
        // Cancel only withholds the password; any other close aborts.
        if (confirm.result != DialogResult::kCancel) cancel_ = true;
        password.clear();
      } else if (confirm.text != password) {
        ShowZipMessage(kMsgPasswordsDiffer);
        password.clear();
      }
    }
  }
  ReplyPassword(record, password, repeat);
}

// ---------------------------------------------------------------------------
// ZipDirHost

unsigned TZipWorker::ShowMessageBox(ZipBoxKind kind, int context, std::string_view text,
                                    unsigned buttons) {
  // The reader's boxes take the worker's route, so OnZipDialog and verbose titles apply to them
  // too.
  return ZipMessageDialog(std::string(text), {kind, context, buttons});
}

// Lets OnZipStr override the texts the reader asks for.
std::string TZipWorker::MessageText(int number) { return ZipLoadStr(number); }

void TZipWorker::Progress(ProgressType type, std::string_view item, int64_t size) {
  ReportProgress(type, std::string(item), size);
}

void TZipWorker::SetBusyCursor(bool busy) {
  // Goes through the counted cursor, so the reader's busy spans nest with the worker's own.
  if (busy) {
    StartWaitCursor();
  } else {
    StopWaitCursor();
  }
}

void TZipWorker::OnMessage(int err_code, std::string_view text) {
  if (events_.OnMessage) {
    const std::string message(text);
    Guarded([&] { events_.OnMessage(owner_, err_code, message); });
  }
}

void TZipWorker::OnNewName(int position) {
  if (events_.OnNewName) Guarded([&] { events_.OnNewName(owner_, position); });
}

void TZipWorker::OnDirUpdate() {
  if (events_.OnDirUpdate) Guarded([&] { events_.OnDirUpdate(owner_); });
}

}  // namespace tallwick::archive

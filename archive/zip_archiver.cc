/*
 * Each public operation runs inside one frame. BeginOperation copies the published settings and
 * this object's event handlers into the worker and starts it. The worker does the work, and
 * EndOperation always follows, copying the spec lists back and keeping any re-entry flag.
 * RunOperation turns every exception into a report through the worker, so none reaches the caller.
 * Operations return kNotReady unless the component is active, not designing or loading, and
 * neither it nor its worker is busy.
 */
#include "archive/zip_archiver.h"

#include <algorithm>

namespace tallwick::archive {

template <typename F>
auto TCustomZipArchiver::RunOperation(int fallback_id, F&& operation) {
  BeginOperation();
  // Step 6 happens however the operation ends.
  struct End {
    // Its destructor runs EndOperation after a normal return and after either catch block, so
    // in_operation_ is cleared on every path.
    TCustomZipArchiver& self;
    ~End() { self.EndOperation(); }
  } end{*this};
  try {
    return operation();
  } catch (const EZipArchiver& error) {
    worker_->ShowExceptionError(error);
  } catch (const std::exception& error) {
    // Failures the worker does not expect (a full disk, no memory) end here,
    // never in the caller.
    worker_->ShowZipMessage(fallback_id, error.what());
  }
  // After a caught error the result is value-initialised: 0 for the engine loads, nothing for the
  // void operations.
  return decltype(operation())();
}

TCustomZipArchiver::TCustomZipArchiver(platform::UserInterface& ui)
    : ui_(ui), main_thread_(std::this_thread::get_id()),
      worker_(std::make_unique<TZipWorker>(*this, ui)) {
  SetActive(true);
}

TCustomZipArchiver::~TCustomZipArchiver() { worker_->SetActive(false); }

void TCustomZipArchiver::SetActive(bool active) {
  active_ = active;
  // While designing or loading, only the flag is stored; Loaded later hands it to the worker.
  if (designing_ || loading_) return;
  // Activation may read a pending directory: framed like an operation.
  RunOperation(kMsgUnknownListError, [&] { worker_->SetActive(active); });
}

void TCustomZipArchiver::Loaded() {
  loading_ = false;
  if (designing_) return;
  RunOperation(kMsgUnknownListError, [&] { worker_->SetActive(active_); });
}

void TCustomZipArchiver::SetEngineDirectory(const std::string& folder) {
  std::string value = folder;
  // Only one separator is dropped: "lib//" becomes "lib/".
  if (!value.empty() && value.back() == '/') value.pop_back();
  props_.engine_directory = value;
}

void TCustomZipArchiver::SetPasswordReqCount(int count) {
  // For example, -3 is stored as 0 and 20 as 15.
  props_.password_req_count = std::clamp(count, 0, 15);
}

bool TCustomZipArchiver::Ready() const {
  return active_ && !designing_ && !loading_ && !in_operation_ && !worker_->busy();
}

void TCustomZipArchiver::BeginOperation() {
  in_operation_ = true;
  // Every setting and handler (OnZipStr among them) is copied into the worker.
  ZipSettings& settings = worker_->settings();
  settings = props_;
  NormaliseExtAddStoreSuffixes(settings.ext_add_store_suffixes, settings.add_store_suffixes);
  worker_->events() = static_cast<const ZipEvents&>(*this);
  // The worker learns whether it runs on the main thread, the only one where the interface may be
  // pumped.
  worker_->Start(std::this_thread::get_id() == main_thread_);
}

void TCustomZipArchiver::EndOperation() {
  worker_->Done();
  // The worker's lists replace the component's, so whatever the operation left in them shows
  // through FSpecArgs.
  props_.fspec_args = worker_->settings().fspec_args;
  props_.fspec_args_excl = worker_->settings().fspec_args_excl;
  in_operation_ = false;
  // reentry_ is only ever set here, never cleared.
  if (worker_->reentry()) reentry_ = true;
}

void TCustomZipArchiver::SetZipFileName(const std::string& name) {
  // Settings were already copied at BeginOperation, so a new name could not reach the running
  // worker.
  if (in_operation_ || worker_->busy()) {
    // Reached from a message processed inside an engine callback.
    reentry_ = true;
    worker_->set_reentry(true);
    if (props_.verbose) worker_->NotifyMessage(0, "Re-entry");
    return;
  }
  props_.zip_file_name = name;
  RunOperation(kMsgUnknownListError, [&] { worker_->SetZipFileName(name); });
}

int TCustomZipArchiver::Extract() {
  if (!Ready()) return kNotReady;
  RunOperation(kMsgFatalUnzEngine, [&] { worker_->Extract(); });
  // ErrCode as the worker left it, whether the operation ended normally or through a report.
  return worker_->err_code();
}

int TCustomZipArchiver::ExtractToMemory(TZipWorker::MemoryEntryHandler handler) {
  if (!Ready()) return kNotReady;
  RunOperation(kMsgFatalUnzEngine, [&] { worker_->ExtractToMemory(std::move(handler)); });
  return worker_->err_code();
}

int TCustomZipArchiver::Add() {
  if (!Ready()) return kNotReady;
  RunOperation(kMsgFatalZipEngine, [&] { worker_->Add(); });
  return worker_->err_code();
}

int TCustomZipArchiver::LoadUnzipEngine(bool quiet) {
  if (!Ready()) return kNotReady;
  return RunOperation(kMsgFailedToLoad,
                      [&] { return worker_->LoadEngine(worker_->unz_engine(), quiet); });
}

int TCustomZipArchiver::LoadZipEngine(bool quiet) {
  if (!Ready()) return kNotReady;
  return RunOperation(kMsgFailedToLoad,
                      [&] { return worker_->LoadEngine(worker_->zip_engine(), quiet); });
}

void TCustomZipArchiver::UnloadUnzipEngine() {
  if (!Ready()) return;
  // Unlike the loads, this runs without the BeginOperation and EndOperation frame.
  worker_->UnloadEngine(worker_->unz_engine());
}

void TCustomZipArchiver::UnloadZipEngine() {
  if (!Ready()) return;
  worker_->UnloadEngine(worker_->zip_engine());
}

}  // namespace tallwick::archive

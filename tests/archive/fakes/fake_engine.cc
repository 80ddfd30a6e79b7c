// A stand-in for both engine libraries, driven by the file specifications it
// is given, for testing the component's loading, results and callback.
// Built once per variant: FAKE_VERSION is the version it reports; with
// FAKE_NO_VERSION_EXPORT the version functions are left out.
//
// Specification lines understood (the first decides):
//   "result=N"   call back one tick, then return N
//   "actions"    call back once with every action code (see RunActions)
//   "password"   ask for a password (action 8) and log the reply
//   anything     call back one tick, then return the number of lines
// A line "log=PATH" anywhere appends what the fake saw and got to PATH.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/engine/records.h"

namespace {

struct Command {
  void* caller = nullptr;
  EngineCallback callback = nullptr;
  bool zip = false;
  std::vector<std::string> lines;
  std::string log_path;
  std::string summary;  // fields of the record worth checking
};

void Log(const Command& command, const std::string& line) {
  if (command.log_path.empty()) return;
  FILE* f = std::fopen(command.log_path.c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

int32_t Call(const Command& command, uint32_t action_word, int32_t arg1, uint32_t arg2,
             const std::string& text, uint32_t bytes_written = 0,
             EngineCallbackRecord* out = nullptr) {
  EngineCallbackRecord record;
  std::memset(&record, 0, sizeof record);
  record.caller = command.caller;
  record.is_zip_engine = command.zip ? 1 : 0;
  record.action_word = action_word;
  record.arg1 = arg1;
  record.arg2 = arg2;
  std::snprintf(record.text, sizeof record.text, "%s", text.c_str());
  record.extra.bytes_written = bytes_written;
  int32_t result = command.callback(&record);
  Log(command, "action " + std::to_string(EngineActionCode(action_word)) + " -> " +
                   std::to_string(result) + " arg1=" + std::to_string(record.arg1) +
                   " arg2=" + std::to_string(record.arg2) + " word=" +
                   std::to_string(record.action_word) + " text=" + record.text);
  if (out != nullptr) *out = record;
  return result;
}

void RunActions(const Command& c) {
  Call(c, kEngineActionTick, 0, 0, "");
  Call(c, kEngineActionTotalFiles, 0, 2, "");
  Call(c, kEngineActionTotalSize, 1, 5, "");  // 4 GiB + 5
  Call(c, kEngineActionNewFile, 0, 300, "dir/first.txt", 0);
  Call(c, kEngineActionProgress, 0, 100, "", 100);
  Call(c, kEngineActionProgress, 0, 200, "", 300);
  Call(c, kEngineActionMessage, 0x1FF, 0, "engine says");  // low byte read as -1
  Call(c, kEngineActionMessage, 0, 0, "note without code");
  Call(c, EngineActionWord(kEngineActionMessage, 10102, 2), 3, 0, "xxtail");
  Call(c, kEngineActionSetAddName, 0, 0, "name");
  Call(c, kEngineActionPassword, 0, 20, "secret.txt");
  Call(c, kEngineActionCrcError, 0, 0, "bad.txt");
  Call(c, kEngineActionOverwrite, 0, 0, "exists.txt");
  Call(c, kEngineActionSkipped, 0x1FF, 4, "skipped.txt");  // low byte read as 255
  Call(c, kEngineActionFileComment, 0, 0, "commented.txt");
  Call(c, kEngineActionStreamSize, 0, 1000, "");
  Call(c, kEngineActionFileExtra, 0, 0, "extra.txt");
  Call(c, kEngineActionExtraBegin, 9, 50, "ignored");
  Call(c, kEngineActionExtraProgress, 0, 20, "");
  Call(c, kEngineActionExtraBegin, 77, 10, "own text");
  Call(c, kEngineActionSetExtName, 0, 0, "name");
  Call(c, kEngineActionEndOfBatch, 0, 0, "", 300);
}

int32_t Run(Command c) {
  for (const std::string& line : c.lines) {
    if (line.rfind("log=", 0) == 0) c.log_path = line.substr(4);
  }
  Log(c, c.summary);
  const std::string first = c.lines.empty() ? std::string() : c.lines.front();
  if (first.rfind("result=", 0) == 0) {
    Call(c, kEngineActionTick, 0, 0, "");
    return std::atoi(first.c_str() + 7);
  }
  if (first == "actions") {
    RunActions(c);
    return 1;
  }
  if (first == "password") {
    Call(c, kEngineActionPassword, 1, 20, "locked.txt");
    return 1;
  }
  Call(c, kEngineActionTick, 0, 0, "");
  return static_cast<int32_t>(c.lines.size());
}

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

}  // namespace

extern "C" {

ENGINE_EXPORT int32_t UnzEngineExec(const UnzCommandRecord* record) {
  if (record == nullptr) return 0;
  Command c;
  c.caller = record->caller;
  c.callback = record->callback;
  for (int i = 0; i < record->spec_count; ++i) c.lines.push_back(Text(record->specs[i].spec));
  c.summary = "unzip count=" + std::to_string(record->spec_count) +
              " dir=" + Text(record->extract_dir) + " archive=" + Text(record->archive_name) +
              " names=" + std::to_string(record->dir_names) +
              " overwrite=" + std::to_string(record->overwrite) +
              " requests=" + std::to_string(record->password_requests) +
              " version=" + std::to_string(record->version) +
              " check=" + std::to_string(record->check);
  return Run(c);
}

ENGINE_EXPORT int32_t ZipEngineExec(const ZipCommandRecord* record) {
  if (record == nullptr) return 0;
  Command c;
  c.caller = record->caller;
  c.callback = record->callback;
  c.zip = true;
  for (int i = 0; i < record->spec_count; ++i) c.lines.push_back(Text(record->specs[i].spec));
  c.summary = "zip count=" + std::to_string(record->spec_count) +
              " root=" + Text(record->root_dir) + " archive=" + Text(record->archive_name) +
              " level=" + std::to_string(record->level) +
              " suffixes=" + Text(record->store_suffixes) +
              " check=" + std::to_string(record->check);
  return Run(c);
}

#ifndef FAKE_NO_VERSION_EXPORT
ENGINE_EXPORT int32_t GetUnzEngineVersion(void) { return FAKE_VERSION; }
ENGINE_EXPORT int32_t GetZipEngineVersion(void) { return FAKE_VERSION; }
#endif
ENGINE_EXPORT int32_t GetUnzEnginePrivVersion(void) { return FAKE_VERSION * 10; }
ENGINE_EXPORT int32_t GetZipEnginePrivVersion(void) { return FAKE_VERSION * 10; }

}  // extern "C"

// Pieces both engine libraries use: the callback channel, wildcard matching,
// DOS times. Everything here is per call; the libraries keep no global state
// so that several jobs may run them at once in one process.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "archive/engine/records.h"

namespace tallwick::engine {

// Splits an entry name into folder components and a leaf. False (with the
// reason) for names that could leave the folder they are extracted into.
bool SplitEntryName(std::string_view name, std::vector<std::string_view>& parts, bool& is_folder,
                    std::string& reason);

// Sends callback records to the component and remembers whether it asked to
// stop (cancel, or a failed event handler), so the engine can unwind.
class CallbackChannel {
 public:
  CallbackChannel(EngineCallback callback, void* caller, bool is_zip_engine)
      : callback_(callback), caller_(caller), is_zip_engine_(is_zip_engine) {}

  // Each returns false once the component has asked to stop.
  bool Send(uint32_t action, int32_t arg1, uint32_t arg2, std::string_view text,
            uint32_t bytes_written = 0);
  bool Tick() { return Send(kEngineActionTick, 0, 0, {}); }
  bool NewFile(std::string_view name, uint64_t size);
  bool Progress(uint32_t bytes, uint32_t written_so_far);
  bool EndOfBatch(uint32_t files_done);
  bool Message(int32_t error, std::string_view text);
  bool Skipped(std::string_view name, int32_t error, EngineSkipReason reason);
  bool TotalFiles(uint32_t count);
  bool TotalSize(uint64_t size);
  // Asks for a password; returns it, or an empty text when none was given.
  std::string AskPassword(bool for_adding, uint32_t repeat_count);
  // Hands an extracted entry's bytes to the component (extraction to memory).
  bool MemoryEntry(std::string_view name, const char* data, size_t size);

  bool stopped() const { return answer_ != ENGINE_CALLBACK_CONTINUE; }
  // The Execute result that matches the stop: handler failure or cancel.
  int32_t StopResult() const {
    return answer_ == ENGINE_CALLBACK_HANDLER_FAILED ? ENGINE_RESULT_HANDLER_EXCEPTION
                                                     : ENGINE_RESULT_CANCELLED;
  }

 private:
  bool Call(EngineCallbackRecord& record);
  // A record of this engine's; a text too long to go inline is kept in `owned`.
  EngineCallbackRecord Record(uint32_t action, int32_t arg1, uint32_t arg2, std::string_view text,
                              std::string& owned) const;

  EngineCallback callback_;
  void* caller_;
  bool is_zip_engine_;
  int32_t answer_ = ENGINE_CALLBACK_CONTINUE;
};

// Wildcard match of `name` against `pattern`: `*` any run of bytes (slashes
// included), `?` one byte, ASCII letters compared without case. "*.*" and "*"
// match every name, dotted or not.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when `name` ends in one of the suffixes of a ".gif:.png" style list
// (ASCII case ignored).
bool HasStoreSuffix(std::string_view suffix_list, std::string_view name);

// DOS date and time of a moment, in local time; 1980-01-01 for earlier ones.
void ToDosTime(std::time_t moment, uint16_t& dos_time, uint16_t& dos_date);

// Parses "mm dd yy" into the local midnight that starts that day; -1 when the
// text is not a date. Two-digit years from 80 are 19xx, the rest 20xx.
std::time_t ParseFromDate(const char (&text)[8]);

// Quotes a name for a message: 'name', control characters escaped and a
// long name cut (archive/shown_name.h).
std::string Quoted(std::string_view name);

}  // namespace tallwick::engine

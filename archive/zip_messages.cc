/*
 * Fills the percent markers of catalogue texts from a list of numbers and strings, and maps a
 * negative engine result to a message number.
 */
#include "archive/zip_messages.h"

namespace tallwick::archive {

std::string FormatText(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char spec = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A lone or trailing percent sign, or one before any other letter, is copied as it stands.
    if (c != '%' || (spec != '%' && spec != 's' && spec != 'd')) {
      out += c;
      continue;
    }
    ++i;
    if (spec == '%') {
      out += '%';
    } else if (next < args.size()) {
      const FormatArg& arg = args[next++];
      if (const auto* number = std::get_if<int64_t>(&arg)) {
        out += std::to_string(*number);
      } else {
        out += std::get<std::string>(arg);
      }
    }
  }
  return out;
}

int DllErrorNumber(int32_t result) {
  switch (result) {
    case -1:
    case -2:
      return kMsgDllAborting;
    case -3:
      return kMsgDllBusy;
    case -4:
      return kMsgDllUserCancelled;
    case -5:
      return kMsgDllNoMemory;
    case -6:
      return kMsgDllInvalidStructure;
    case -8:
      return kMsgDllHandlerException;
    // Any other result, -7 included, gives the critical message.
    default:
      return kMsgDllCritical;
  }
}

}  // namespace tallwick::archive

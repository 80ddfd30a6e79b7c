// Message numbers of the archive component that the directory reader does not
// name, and the filling of "%s" / "%d" markers in catalogue texts. The texts
// themselves live in the one catalogue of archive/messages.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallwick::archive {

// Errors made from negative Execute results.
inline constexpr int kMsgDllAborting = 10118;
inline constexpr int kMsgDllBusy = 10119;
inline constexpr int kMsgDllUserCancelled = 10120;
inline constexpr int kMsgDllNoMemory = 10121;
inline constexpr int kMsgDllInvalidStructure = 10122;
inline constexpr int kMsgDllHandlerException = 10123;
inline constexpr int kMsgDllCritical = 10124;  // "critical DLL Error %d"

// Fills "%s" and "%d" markers in order with `args`; "%%" is a percent sign.
// A marker without an argument is left out; extra arguments are ignored.
using FormatArg = std::variant<int64_t, std::string>;
std::string FormatText(std::string_view pattern, const std::vector<FormatArg>& args);

// The message number of a negative Execute result.
int DllErrorNumber(int32_t result);

}  // namespace tallwick::archive

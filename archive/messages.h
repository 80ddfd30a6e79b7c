// The archive component's numbered message catalogue, the filling of "%s" /
// "%d" markers in its texts, and the error type that carries a number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallwick::archive {

// Message numbers named in code. The number is also the ErrCode value.
inline constexpr int kMsgFatalZipEngine = 10101;
inline constexpr int kMsgNoZipFile = 10102;
inline constexpr int kMsgOutOfMemory = 10103;
inline constexpr int kMsgPasswordsDiffer = 10104;
inline constexpr int kMsgHandlerException = 10106;
inline constexpr int kMsgNoAddPassword = 10150;
inline constexpr int kMsgNoExtractPassword = 10151;
inline constexpr int kMsgSeekErrorReadingZip = 10201;
inline constexpr int kMsgUnknownListError = 10202;
inline constexpr int kMsgZipStructureError = 10203;
inline constexpr int kMsgGarbageAtEnd = 10204;
inline constexpr int kMsgFileLargerThan4Gb = 10205;
inline constexpr int kMsgButtonYes = 10220;  // button captions 10220..10229
inline constexpr int kMsgNoFilesToZip = 10301;
inline constexpr int kMsgUnattendedNeedsPassword = 10302;
inline constexpr int kMsgDestinationMustExist = 10308;
inline constexpr int kMsgFatalUnzEngine = 10501;
inline constexpr int kMsgUnattendedExtract = 10502;
inline constexpr int kMsgExtractDirMustExist = 10504;
inline constexpr int kMsgFailedToLoad = 10650;
inline constexpr int kMsgOldOrCorrupt = 10651;
inline constexpr int kMsgLoaded = 10652;
inline constexpr int kMsgUnloaded = 10653;
inline constexpr int kMsgInputFileMissing = 11001;
inline constexpr int kMsgZipCouldNotBeOpened = 11002;
inline constexpr int kMsgUserCanceled = 11007;
inline constexpr int kMsgSeekErrorInput = 11008;
inline constexpr int kMsgEocdReadError = 11011;
inline constexpr int kMsgCentralHeaderReadError = 11013;
inline constexpr int kMsgCentralSignatureWrong = 11015;
inline constexpr int kMsgCentralNameReadError = 11017;
inline constexpr int kMsgFileCommentReadError = 11022;
inline constexpr int kMsgNotAZipArchive = 11036;
inline constexpr int kMsgOverlappingEntries = 11060;  // "%s": the two entries
// Extra-progress item texts are 11400 + the progress kind.
inline constexpr int kMsgExtraProgressBase = 11400;
inline constexpr int kExtraProgressLoadingDirectory = 9;  // "*Loading Directory"

// The catalogue text of `number`, "\n" already a line break; empty when the
// catalogue holds no text for it.
std::string_view ZipCatalogueText(int number);

// Text for reporting a message by number: the catalogue text, or a note that
// the text is missing, naming the number.
std::string ZipReportText(int number);

// Text of an error raised for `number`: the catalogue text, or "id = N "
// when there is none.
std::string ZipErrorText(int number);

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

// An error of the archive component: a message text, its catalogue number
// (the ErrCode it leaves) and whether it is shown in a message box.
class EZipArchiver : public std::runtime_error {
 public:
  EZipArchiver(int number, const std::string& text, bool display = true)
      : std::runtime_error(text), number_(number), display_(display) {}
  // An error with the catalogue text of `number`.
  explicit EZipArchiver(int number, bool display = true)
      : EZipArchiver(number, ZipErrorText(number), display) {}

  int number() const { return number_; }
  bool display() const { return display_; }

 private:
  int number_;
  bool display_;
};

}  // namespace tallwick::archive

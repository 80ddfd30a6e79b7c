/*
 * Maps message numbers to their English texts through a table sorted by number, with two fallbacks
 * for a number the table lacks. A small formatter fills %s and %d into those texts. DllErrorNumber
 * turns a negative engine result into one of the DLL error messages, and the critical form prints
 * the result itself through its %d.
 */
#include "archive/messages.h"

#include <algorithm>
#include <iterator>

namespace tallwick::archive {
namespace {

struct CatalogueRow {
  int number;
  std::string_view text;
};

// Sorted by number; looked up by binary search.
constexpr CatalogueRow kCatalogue[] = {
    {10101, "Fatal Error in ZipEngine.dll: abort exception"},
    {10102, "Error - no zip file specified!"},
    {10103, "Requested memory not available"},
    {10104, "Error - passwords do NOT match\nPassword ignored"},
    {10106, "Exception in Event handler "},
    {10118, "DLL Error - Aborting"},
    {10119, "DLL Error - Busy"},
    {10120, "DLL Error - User Cancelled"},
    {10121, "DLL Error - Not enough memory"},
    {10122, "DLL Error - Invalid structure"},
    {10123, "DLL Error - Exception in handler "},
    {10124, "critical DLL Error %d"},
    {10150, "Error - no add password given"},
    {10151, "Error - no extract password given"},
    {10201, "Seek error reading Zip archive!"},
    {10202, "Unknown error in List() function\n"},
    {10203, "Warning - Error in zip structure!"},
    {10204, "Warning - Garbage at the end of the zipfile!"},
    {10205, "File larger than 4GB"},
    {10220, "&Yes"},
    {10221, "&No"},
    {10222, "&OK"},
    {10223, "&Cancel"},
    {10224, "&Abort"},
    {10225, "&Retry"},
    {10226, "&Ignore"},
    {10227, "CancelAll"},
    {10228, "NoToAll"},
    {10229, "YesToAll"},
    {10301, "Error - no files to zip!"},
    {10302, "Unattended action not possible without a password"},
    {10308, "Destination directory '%s' must exist!"},
    {10501, "Fatal Error in UnzEngine.dll: abort exception"},
    {10502, "Warning - Unattended Extract: possible not all files extracted"},
    {10504, "Extract directory '%s' must exist"},
    {10650, "Failed to load %s"},
    {10651, "Unable to load %s - It is old or corrupt"},
    {10652, "Loaded "},
    {10653, "Unloaded "},
    {11001, "Input file does not exist"},
    {11002, "Zip file could not be opened"},
    {11003, "Not a valid drive: %s"},
    {11004, "Drive %s is NOT defined"},
    {11007, "User canceled operation"},
    {11008, "Seek error in input file"},
    {11011, "Error while reading the End Of Central Directory"},
    {11013, "Error while reading a central header"},
    {11015, "A central header signature is wrong"},
    {11017, "Error while reading a central file name"},
    {11022, "Error while reading a file comment"},
    {11036, "This archive is not a valid Zip archive"},
    {11060, "Entries %s overlap: the archive is damaged or forged and is not extracted"},
    {11409, "*Loading Directory"},
};

// Binary search needs ascending numbers, so a row out of order stops the build here; equal
// neighbours still pass, and lookup then finds the first.
static_assert(std::is_sorted(std::begin(kCatalogue), std::end(kCatalogue),
                             [](const CatalogueRow& a, const CatalogueRow& b) {
                               return a.number < b.number;
                             }));

}  // namespace

std::string_view ZipCatalogueText(int number) {
  auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), number,
                             [](const CatalogueRow& row, int n) { return row.number < n; });
  // An unknown number gives an empty view, which both callers below treat as missing.
  if (it == std::end(kCatalogue) || it->number != number) return {};
  return it->text;
}

std::string ZipReportText(int number) {
  std::string_view text = ZipCatalogueText(number);
  if (!text.empty()) return std::string(text);
  // Report texts name a missing number in a longer notice, while ZipErrorText gives only "id =
  // <number> ".
  return "The message table is probably not linked to the executable\nMissing String ID is: " +
         std::to_string(number) + " ";
}

std::string ZipErrorText(int number) {
  std::string_view text = ZipCatalogueText(number);
  if (!text.empty()) return std::string(text);
  return "id = " + std::to_string(number) + " ";
}

std::string FormatText(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char spec = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // Only "%%", "%s" and "%d" are directives; any other '%', including a final one, is copied as
    // it stands.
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
  // -1 and -2 share the aborting message; -7, values below -8 and any non-negative input fall to
  // the critical message.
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
    default:
      return kMsgDllCritical;
  }
}

}  // namespace tallwick::archive

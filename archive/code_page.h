// How entry names and comments of a zip archive are decoded: one option for
// the directory reader and the engines' command records alike.
#pragma once

namespace tallwick::archive {

enum class CodePage {
  cpAuto,  // CP437 for archives made on MS-DOS, OS/2 and old NTFS hosts
  cpNone,  // names taken as stored
  cpOEM,   // every name read as CP437
};

}  // namespace tallwick::archive

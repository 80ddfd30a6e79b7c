// Small MIDlet suites written by the tests: a manifest and one class whose
// superclass the test chooses, to show how the class pass treats it.
#pragma once

#include <string>
#include <string_view>

#include "tests/patch/class_builder.h"
#include "tests/support/zip_files.h"

namespace tallwick::testing {

// The class file of `name`, a subclass of `base` with nothing else in it.
inline std::string SubclassBytes(std::string_view name, std::string_view base) {
  ClassBuilder b;
  uint16_t this_class = b.ClassNamed(name);
  uint16_t super_class = b.ClassNamed(base);
  return b.Build(this_class, super_class);
}

// A suite at `path` whose one class, "Game", extends `base`.
inline bool WriteSuiteJar(const std::string& path, std::string_view base) {
  return WriteZipEntries(path, {{"META-INF/MANIFEST.MF",
                                 "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-1: Game,,Game\r\n"
                                 "MicroEdition-Profile: MIDP-2.0\r\nMicroEdition-Configuration: CLDC-1.0\r\n"},
                                {"Game.class", SubclassBytes("Game", base)}});
}

}  // namespace tallwick::testing

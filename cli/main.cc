// Command-line front end. For now it runs the class pass over a folder: every
// class file below it that extends the MIDP canvas is retargeted, in place, to
// the full-screen canvas. The patch job takes its place once the engine is
// complete.
#include <cstdio>
#include <exception>
#include <string>

#include "patch/class_rewriter.h"
#include "store/file_search.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tallwick-cli FOLDER   (retargets the canvas classes below FOLDER, in place)\n");
    return 2;
  }
  using namespace tallwick;
  TFileFinder finder;
  finder.SetSearchOptions({okIncludeSubfolder, okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile,
                           okLookForArchiveFile, okLookForAnyFile});
  finder.SetFileNames({"*.class"});
  finder.SetRootPath(argv[1]);
  int classes = 0;
  int retargeted = 0;
  finder.OnFileFound = [&](TFileFinder&, const TFileInfo& info) {
    ++classes;
    if (RetargetCanvasClass(info.Path + info.Name)) {
      ++retargeted;
      std::printf("retargeted %s%s\n", info.Path.c_str(), info.Name.c_str());
    }
  };
  try {
    if (!finder.Execute()) {
      std::fprintf(stderr, "tallwick-cli: cannot list a folder below %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallwick-cli: %s\n", e.what());
    return 1;
  }
  std::printf("%d class files, %d retargeted\n", classes, retargeted);
  return 0;
}

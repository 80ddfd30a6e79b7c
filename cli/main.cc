// Command-line front end. For now it lists the class files below a folder;
// the patch job takes its place once the engine is complete.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tallwick-cli FOLDER\n");
    return 2;
  }
  std::error_code ec;
  int count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(argv[1], ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".class") ++count;
  }
  if (ec) {
    std::fprintf(stderr, "tallwick-cli: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::printf("%d class files\n", count);
  return 0;
}

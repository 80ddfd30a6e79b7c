// Writes the full-screen canvas class template (default size) to a file:
//   write_canvas_class PATH
#include <cstdio>
#include <fstream>
#include <string>

#include "patch/canvas_class.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_canvas_class PATH\n");
    return 2;
  }
  const std::string bytes = tallwick::CanvasClassTemplate::Bytes();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "write_canvas_class: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// tallwick: the desktop program.
#include "app/program.h"

int main(int argc, char** argv) { return tallwick::app::RunProgram(argc, argv); }

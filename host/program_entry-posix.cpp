#include <cstring>

#include "host/program_entry.h"

// A POSIX system hands over the arguments as the bytes they were typed in.
int main(int argc, char** argv) { return qv::programMain(argc, argv); }

bool qv::isHelpOption(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

const char* qv::helpOptionNames() { return "-h, --help"; }

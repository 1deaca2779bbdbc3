#include <cstring>

#include "host/help_options.h"

bool qv::isHelpOption(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

const char* qv::helpOptionNames() { return "-h, --help"; }

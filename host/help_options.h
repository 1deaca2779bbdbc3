// The options that ask a program for its help, as the host's programs take
// them: --help and -h, and on Windows /? as well. help_options-<platform>.cpp
// holds them.
//
// Plain functions only: the self-extracting stub takes them too.
#pragma once

namespace qv {

// Whether an argument asks for the program's help.
bool isHelpOption(const char* argument);
// Those options as a help text lists them: "-h, --help" ("-h, --help, /?").
const char* helpOptionNames();

}  // namespace qv

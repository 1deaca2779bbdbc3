// Where each of the programs starts. The host's own entry point (main on
// POSIX, wmain on Windows, program_entry-<platform>.cpp) hands the
// arguments over in UTF-8, the encoding the programs hold all their text
// in; each program defines programMain.
//
// Plain functions only: the self-extracting stub, which links without the
// C++ library, starts here too.
#pragma once

namespace qv {

// The program's own main: `argv` holds `argc` arguments in UTF-8 (the
// program's name first) and a null pointer after them.
int programMain(int argc, char** argv);

}  // namespace qv

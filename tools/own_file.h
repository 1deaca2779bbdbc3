// The stub's own file, which holds the archive it expands.
#pragma once

namespace qv::tools {

// The path by which the program opens its own file, however it was started.
const char* ownFilePath();

// The name of the program's own file as the user knows it (its last part),
// written into `out`; `argv0` stands in where the system cannot tell.
void ownFileName(const char* argv0, char* out, unsigned long outSize);

// Whether the program's own file can be opened for reading; if not, says in
// `message` which file was tried and why it failed, with the cause where
// it is known (such as /proc not being mounted).
bool canOpenOwnFile(char* message, unsigned long messageSize);

}  // namespace qv::tools

// The interpreter's COPY command.
#pragma once

#include <string>
#include <vector>

namespace qv {

class Console;
class DosMachine;

// COPY source [destination], with the words that followed "COPY". Prints
// COMMAND.COM's messages at the cursor; reports nothing to the caller.
void runCopyCommand(DosMachine& machine, Console& console, const std::vector<std::string>& words);

}  // namespace qv

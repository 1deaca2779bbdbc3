#include "host/program_entry.h"

// A POSIX system hands over the arguments as the bytes they were typed in.
int main(int argc, char** argv) { return qv::programMain(argc, argv); }

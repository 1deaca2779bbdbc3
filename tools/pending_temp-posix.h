// The one temporary name the stub may have on disk at a time, so that a
// signal that ends the stub can remove it before the stub goes.
#pragma once

namespace qv::tools {

// Records `name` in the folder `dirFd` before the file is made.
void holdPendingTemp(int dirFd, const char* name);
// Creates `name` in `dirFd` (it must not be there) and holds it, with the
// ending signals blocked meanwhile: a file of that name that was there
// already is never the one a signal removes. Returns the descriptor, or -1
// with errno set.
int createHeld(int dirFd, const char* name, int flags, unsigned mode);
// The file is gone or has its real name now.
void releasePendingTemp();
// Removes the file, if one is held; safe in a signal handler.
void removePendingTemp();

// Makes SIGTERM, SIGHUP, SIGINT and SIGQUIT remove the pending temporary
// file and then end the program by the same signal, so that its parent sees
// how it ended.
void removePendingTempOnSignals();

// Hands SIGTERM, SIGHUP, SIGINT and SIGQUIT to `handler`, once, with the
// default action put back and the signal left unblocked for it, so that it
// can end the program by raising the signal again. A signal ignored by
// whoever started the program (nohup) stays ignored.
void catchEndingSignals(void (*handler)(int));

}  // namespace qv::tools

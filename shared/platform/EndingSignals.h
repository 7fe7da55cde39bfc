#ifndef OSTREL_PLATFORM_ENDINGSIGNALS_H
#define OSTREL_PLATFORM_ENDINGSIGNALS_H

#include <csignal>
#include <string>
#include <sys/types.h>

// What a program leaves when a signal ends it (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXFSZ): none of its temporary files, and no child still
// running. It then ends by that same signal, so that its parent sees it
// killed. A signal that the program was started with ignored stays ignored
// (nohup, a background job).
namespace platform {
namespace endingSignals {

// Installed when the program starts (startProgram), before it makes any
// temporary file or starts any child.
void install();

// A temporary file that the program is about to create, recorded before it
// exists: removed when a signal or the process's exit ends the program before
// removeTemporary forgets it. Returns the slot to forget, or -1 when it is
// not watched (no slot free, or a name longer than any the system opens).
int addTemporary(const std::string& path);
void removeTemporary(int slot); // -1 is forgotten already

// The child that the program waits for: a signal that ends the program is
// passed on to it, and the program waits for it to end before it ends itself.
// beforeChild holds the ending signals back until watchChild has the child
// (or -1 when it did not start), so that none is missed while it starts;
// previous is the signal mask to give the child and to restore after.
void beforeChild(sigset_t& previous);
void watchChild(pid_t child, const sigset_t& previous);
void forgetChild();

} // namespace endingSignals
} // namespace platform

#endif

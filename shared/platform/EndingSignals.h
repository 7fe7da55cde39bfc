#ifndef OSTREL_PLATFORM_ENDINGSIGNALS_H
#define OSTREL_PLATFORM_ENDINGSIGNALS_H

#include <csignal>
#include <sys/types.h>

// What a program leaves when a signal ends it (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXFSZ): no child still running, none of its temporary
// files, and no reader waiting on a named pipe that it had still to write
// (RunFiles::endBySignal). It then ends by that same signal, so that its
// parent sees it killed. A signal that the program was started with ignored
// stays ignored (nohup, a background job).
namespace platform {
namespace endingSignals {

// Installed when the program starts (startProgram), before it makes any
// temporary file or starts any child.
void install();

// Holds the ending signals back, across a step that a signal must not cut in
// two; restore lets them through again.
void block(sigset_t& previous);
void restore(const sigset_t& previous);
// The same for a scope.
class Held {
public:
  Held() { block(cPrevious); }
  ~Held() { restore(cPrevious); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

private:
  sigset_t cPrevious;
};

// The child that the program waits for: a signal that ends the program is
// passed on to it, and the program waits for it to end before it ends itself.
// The ending signals are held back (block) until watchChild has the child
// (or -1 when it did not start), so that none is missed while it starts;
// previous is the signal mask to give the child and to restore after.
void watchChild(pid_t child, const sigset_t& previous);
// Waits for the watched child to end and reaps it: its exit status as
// waitpid gives it, and false when it could not be waited for. The child is
// forgotten as it is reaped, so that no signal is ever passed to a process
// number that the system may have given to another.
bool waitForChild(pid_t child, int& status);

} // namespace endingSignals
} // namespace platform

#endif

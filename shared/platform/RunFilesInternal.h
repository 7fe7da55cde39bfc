#ifndef OSTREL_PLATFORM_RUNFILESINTERNAL_H
#define OSTREL_PLATFORM_RUNFILESINTERNAL_H

// Inside the platform layer: what its openers and the start and end of a
// program do with the run's files (RunFiles.h).

#include <string>
#include <sys/stat.h>

#include "Destination.h"

namespace platform {
namespace runFiles {

// A clean run: what an earlier run of the process left is closed and
// removed (its unwritten pipes released without waiting), and from here on
// every input file opened is recorded. Until a run starts, nothing is
// recorded (unit tests).
void start();
// The end of the run: every declared output not yet written is opened and
// closed in its order, a named pipe waiting for its reader; pipes still held
// are closed; any temporary file left is removed.
void end();
// The same from a signal handler: only calls that are safe there, and a pipe
// is opened only where a reader waits already.
void endBySignal();

// The ending signals wait from the program's start until its outputs are
// declared, so that a signal never finds the run without them.
void holdSignalsUntilDeclared();
void letSignalsThrough();

// An output about to be opened: every declared output before it that the
// run has not written is opened and closed first. Where the name leads now,
// looked up again; a declared output that leads since to another file, one
// that the run reads, is unusable.
Destination opening(const std::string& name);
// Opens a named pipe to write one output, waiting for its reader, or
// through the descriptor the run holds for it; -1 when it cannot be opened.
int openNamedPipe(const Destination& pipe);

void noteInput(const struct stat& info, const std::string& name);
// A temporary file that a signal or the end of the run removes until it is
// forgotten: the slot to forget, or -1 when it cannot be watched.
int watchTemporary(const std::string& path);
void forgetTemporary(int slot);

} // namespace runFiles
} // namespace platform

#endif

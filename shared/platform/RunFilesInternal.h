#ifndef OSTREL_PLATFORM_RUNFILESINTERNAL_H
#define OSTREL_PLATFORM_RUNFILESINTERNAL_H

// Inside the platform layer: what its openers and the start and end of a
// program do with the run's files (RunFiles.h).

#include <string>
#include <sys/stat.h>

#include "Destination.h"
#include "WaitingStream.h"

namespace platform {

// Lets through the ending signals that startProgram held back, once the
// outputs are declared or on the way out: one that came meanwhile ends the
// run here, as any signal does, and what the program printed meanwhile is
// written after it. Later calls do nothing.
void letSignalsThrough();

namespace runFiles {

// A clean run: what an earlier run of the process left is closed and
// removed (its unwritten pipes released without waiting), and from here on
// every input file opened is recorded. Until a run starts, nothing is
// recorded (unit tests).
void start();
// The end of the run: the open outputs closed, then every declared output
// not yet written opened and closed in its order, a named pipe waiting for
// its reader; pipes still held are closed.
void end();
// The same from a signal handler: only calls that are safe there, and a pipe
// is opened only where a reader waits already.
void endBySignal();

// An output about to be opened: every declared output before it that the
// run has not written is opened and closed first. Where the name leads now,
// looked up again; a declared output that leads since to another file, one
// that the run reads or another output of the run, is unusable.
Destination opening(const std::string& name);
// Opens a named pipe to write one output, waiting for its reader, or
// through the descriptor the run holds for it; -1 when it cannot be opened.
int openNamedPipe(const Destination& pipe);

// An output open from now on, written through target, and its temporary
// file (empty for none), which a signal or the way out removes; closed when
// it is committed or given up. Both with the ending signals held.
void opened(StreamTarget& target, const std::string& temporary);
void closed(const StreamTarget& target);

void noteInput(const struct stat& info, const std::string& name, bool readLater = false);

} // namespace runFiles
} // namespace platform

#endif

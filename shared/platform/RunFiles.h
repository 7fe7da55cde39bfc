#ifndef OSTREL_PLATFORM_RUNFILES_H
#define OSTREL_PLATFORM_RUNFILES_H

#include <cstddef>
#include <string>
#include <vector>

#include "Destination.h"

namespace platform {

// One output of a run: the kind that its messages name ("map file") and its
// name as given.
struct Output {
  std::string kind;
  std::string name;
};

// The files of one run of a program, owned in one place from the start of
// the run to its end: the files it has read, the outputs it will write, the
// named pipes among them that it has not opened yet, and its temporary files.
//
// No output may replace a file that the run reads, nor another output of the
// run; streams are outside the rule. A named pipe is opened when the program
// comes to write it, as other programs open one, waiting for its reader; one
// that the run never writes is opened and closed when the run ends, however
// it ends, so that its reader is never left waiting.
class RunFiles {
public:
  // A clean run: what an earlier run of the process left is closed and
  // removed (its unwritten pipes opened without waiting), and from here on
  // every input file opened is recorded. Until a run starts, nothing is
  // recorded (unit tests).
  static void start();
  // The end of the run: every declared named pipe not yet written is opened,
  // waiting for its reader, and closed; pipes still held are closed; any
  // temporary file left is removed.
  static void end();
  // The same from a signal handler: only calls that are safe there, and a
  // pipe is opened only where a reader waits already.
  static void endBySignal();

  // Names that the run may write, declared as soon as they are known (before
  // anything can end the run), each found once: a named pipe among them is
  // opened and closed at the end unless the run wrote it. A name declared
  // twice counts twice: a pipe that two outputs lead to stays open from the
  // first of them to the last.
  static void declareOutputs(const std::vector<std::string>& names);
  // Declared names that another program now writes (the link shell's
  // children): they are no longer this run's to close.
  static void releaseOutputs(const std::vector<std::string>& names);

  // Files that the run will read, found before they are opened: a regular
  // file among them is an input of the run from now on. An input that is
  // not found is none.
  static void findInputs(const std::vector<std::string>& names);
  // Whether name leads to a file that the run reads.
  static bool isInput(const std::string& name);

  // The outputs from the place firstChecked on, each checked against the
  // files the run reads and the outputs before it in the list: the message
  // that refuses the first that would replace one of them ("Could not write
  // map file 'x': it is a file that this run reads.", "... it is also the
  // output file 'x'."), or empty when every one may be written.
  static std::string refusal(const std::vector<Output>& outputs, std::size_t firstChecked = 0);

  // Where name leads: within a run, as found the first time it was asked (as
  // an output declared or checked, say), so that the check and the open see
  // one record.
  static Destination destinationOf(const std::string& name);

  // For the openers of the platform layer.
  static void noteInput(const struct stat& info);
  // Opens a named pipe to write one output, waiting for its reader, or
  // through the descriptor the run holds for it; -1 when it cannot be opened.
  static int openNamedPipe(const Destination& pipe);
  // A temporary file that a signal or the end of the run removes until it is
  // forgotten: the slot to forget, or -1 when it cannot be watched.
  static int watchTemporary(const std::string& path);
  static void forgetTemporary(int slot);
};

// Whether a name leads to a stream rather than a file: a pipe, a named pipe, a
// terminal or another device, and any of the program's own open files
// (/dev/stdout), whatever lies behind it.
bool isStream(const std::string& name);

} // namespace platform

#endif

#ifndef OSTREL_PLATFORM_RUNFILES_H
#define OSTREL_PLATFORM_RUNFILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// One output of a run: the kind that its messages name ("map file") and its
// name as given.
struct Output {
  std::string kind;
  std::string name;
};

// The files of one run of a program, owned in one place from the start of
// the run to its end: the files it has read, the outputs it will write in
// the order it writes them, the named pipes among them, and its temporary
// files.
//
// No output may replace a file that the run reads, nor another output of the
// run; streams are outside the rule, but for one of the program's own
// descriptors open on a file, which is that file. Two such descriptors on one
// file may be outputs only where they write in turn: one descriptor, one
// open shared, or the later appending. A named pipe is opened when
// the program comes to write it, as other programs open one, waiting for its
// reader. An output that the run does not write is opened and closed at its
// place in the order: before any later output is opened, or when the run
// ends, so that a reader that reads the outputs in that order is not left
// waiting. A run that a signal ends waits for no reader: it releases only
// those that wait already.
class RunFiles {
public:
  // The outputs of the run in the order it writes them, declared as soon as
  // they are known (before anything can end the run). An output declared
  // twice counts twice: a pipe that two outputs lead to stays open from the
  // first of them to the last. The first declaration lets through the
  // ending signals that the program's start held back.
  static void declareOutputs(const std::vector<Output>& outputs);

  // The link shell's runs of its programs: the outputs handed over are the
  // child's to write or to close from its start. A pipe that a later child
  // writes too is held open meanwhile, so that its reader reads on. A child
  // that did not start gives its outputs back; the pipes of one that ended,
  // however, are released without waiting for their readers, and so are
  // those of a child still running when a signal ends this program. After a
  // child that a signal ended, no output of the run is waited for.
  enum ChildEnd { childNotStarted, childEnded, childEndedBySignal };
  static void handOver(const std::vector<Output>& outputs);
  static void takeBack(const std::vector<Output>& outputs, ChildEnd how);

  // The outputs that the program that started this one writes after it, and
  // whether those programs read the sources of the listing: passOutputsOn
  // names them to the next child started (the link shell's to the linker).
  // declareOutputsPassedOn, in that child and only there, makes them part of
  // its check (refusal) without making them its own to write, and tells
  // whether the sources (the names of the executable's ".file" records) are
  // to be found as inputs of a later program (findInputs).
  static void passOutputsOn(const std::vector<Output>& outputs, bool sourcesRead);
  static bool declareOutputsPassedOn();

  // Files that the run will read, found before they are opened, or that a
  // later program of the run reads: a regular file among them is an input of
  // the run from now on. An input that is not found is none.
  static void findInputs(const std::vector<std::string>& names, bool readLater = false);
  // Whether name leads to a file that the run reads.
  static bool isInput(const std::string& name);

  // The declared outputs, each checked against the files the run reads and
  // the outputs before it: the message that refuses the first that would
  // replace one of them ("Could not write map file 'x': it is a file that
  // this run reads.", "... it is 'main.src', a file that this run reads."
  // where the output or the input is another program's, "... it is also the
  // output file 'x'."), or empty when every one may be written.
  static std::string refusal();
};

// The first step on the way out, before its last output (a fatal report's
// error map): every output still open is closed, its temporary file removed,
// so that none opened later waits for a reader that waits on it.
void closeOpenOutputs();

// Whether a name leads to a stream rather than a file: a pipe, a named pipe, a
// terminal or another device, and any of the program's own open files
// (/dev/stdout), whatever lies behind it.
bool isStream(const std::string& name);

} // namespace platform

#endif

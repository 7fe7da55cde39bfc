#include "RunFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "EndingSignals.h"
#include "RunFilesInternal.h"

namespace platform {

namespace {

// A named pipe that outputs of the run lead to. It is also what a signal
// handler finds: the list of pipes changes only while the ending signals
// wait, and its path never changes once recorded.
struct Pipe {
  std::string identity;
  std::string path;
  int pending = 0; // outputs of this run to it still to come
  int handed = 0;  // outputs to it that a child of the run writes now
  int held = -1;   // kept open while another of its outputs is to come
  // Whether a signal must release its reader: outputs still to come or with
  // a child, or a descriptor held.
  volatile sig_atomic_t toRelease = 0;
};

// One declared output, at its place in the order written.
struct Declared {
  enum State { waiting, written, handedOver, anotherProgramsOutput };
  Output output;
  std::string identity; // as found when declared
  int pipe = -1;        // its entry in the run's pipes
  State state = waiting;
};

// A file that the run reads: the name it was first found by, and whether a
// later program of the run reads it rather than this one.
struct Input {
  std::string name;
  bool readLater = false;
};

// An output open now, and its temporary file ("" for none). What a signal
// handler finds here changes only while the ending signals wait.
struct OpenOutput {
  StreamTarget* target;
  std::string temporary;
};

// The one record of a run.
struct Run {
  bool started = false;
  std::map<std::string, Input> inputs; // by identity
  std::vector<Declared> outputs;       // in the order written
  std::size_t firstWaiting = 0;        // no output before it is waited for
  std::size_t opening = 0;             // the output opened last, or outputs.size()
  std::map<std::string, std::string> files; // each output's file, declared or made: its output's identity
  std::vector<Pipe> pipes; // in the order declared
  std::vector<OpenOutput> open;
};

// Never destroyed: a signal may come while exit destroys what it can.
Run& gRun = *new Run;

const char* const kPassedOnVariable = "OSTREL_LATER_OUTPUTS";

void noteRelease(Pipe& pipe) { pipe.toRelease = pipe.pending > 0 || pipe.handed > 0 || pipe.held >= 0 ? 1 : 0; }

int pipeIndexOf(const std::string& identity) {
  for (std::size_t i = 0; i < gRun.pipes.size(); ++i)
    if (gRun.pipes[i].identity == identity)
      return static_cast<int>(i);
  return -1;
}

// A reader that waits is released: it reads an empty stream. None is waited
// for.
void releaseWithoutWaiting(const char* path) {
  int descriptor = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0)
    ::close(descriptor);
}

void closeHeld(Pipe& pipe) {
  if (pipe.held >= 0) {
    ::close(pipe.held);
    pipe.held = -1;
  }
  noteRelease(pipe);
}

// One output to a pipe at its place: the pipe opened, waiting for its
// reader, or the descriptor held for it taken. The reader reads to the close
// of the last descriptor: one is kept while another output to the pipe is to
// come.
int takePipe(Pipe& pipe) {
  int descriptor = pipe.held >= 0 ? ::fcntl(pipe.held, F_DUPFD_CLOEXEC, 0) : openForWriting(pipe.path);
  if (pipe.pending > 0)
    --pipe.pending;
  if (descriptor >= 0 && pipe.pending > 0 && pipe.held < 0)
    pipe.held = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  else if (pipe.pending == 0)
    closeHeld(pipe);
  noteRelease(pipe);
  return descriptor;
}

// An output that the run does not write, at its place: its pipe is opened
// and closed.
void passOver(Declared& output) {
  output.state = Declared::written;
  if (output.pipe < 0)
    return;
  int descriptor = takePipe(gRun.pipes[static_cast<std::size_t>(output.pipe)]);
  if (descriptor >= 0)
    ::close(descriptor);
}

// A writer held without waiting for a reader, for a pipe that outputs of two
// programs lead to: opened for reading and writing, which never waits, then
// for writing only through the first descriptor, which is a reader, and the
// first closed. The reader that comes reads what each program writes, and
// the end only when this one closes.
int holdWithoutWaiting(const std::string& path) {
  int both = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (both < 0)
    return -1;
  int writer = ::open(("/proc/self/fd/" + std::to_string(both)).c_str(), O_WRONLY | O_CLOEXEC);
  ::close(both);
  return writer;
}

// The first declared output from the place from on in that state and of
// that name; the number of outputs when there is none.
std::size_t findDeclared(const std::string& name, Declared::State state, std::size_t from = 0) {
  for (std::size_t i = from; i < gRun.outputs.size(); ++i)
    if (gRun.outputs[i].state == state && gRun.outputs[i].output.name == name)
      return i;
  return gRun.outputs.size();
}

void declare(const Output& output, Declared::State state) {
  Declared declared;
  declared.output = output;
  declared.state = state;
  const Destination destination = findDestination(output.name);
  declared.identity = destination.identity;
  if (destination.onFile())
    gRun.files.emplace(destination.identity, destination.identity);
  if (destination.kind == Destination::namedPipe && state == Declared::waiting) {
    declared.pipe = pipeIndexOf(destination.identity);
    if (declared.pipe < 0) {
      gRun.pipes.push_back(Pipe{destination.identity, destination.path});
      declared.pipe = static_cast<int>(gRun.pipes.size()) - 1;
    }
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(declared.pipe)];
    ++pipe.pending;
    noteRelease(pipe);
  }
  gRun.outputs.push_back(declared);
}

const Input* inputAt(const Destination& destination) {
  if (!destination.onFile())
    return nullptr;
  auto found = gRun.inputs.find(destination.identity);
  return found == gRun.inputs.end() ? nullptr : &found->second;
}

// Tied to the program that sets it: its process number first, so that the
// variable left in another program's environment means nothing.
std::string encodePassedOn(const std::vector<Output>& outputs, bool sourcesRead) {
  std::string text = std::to_string(::getpid()) + (sourcesRead ? ":1:" : ":0:");
  for (const Output& output : outputs)
    for (const std::string* part : {&output.kind, &output.name})
      text += std::to_string(part->size()) + ":" + *part;
  return text;
}

std::vector<Output> decodePassedOn(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t at = 0, colon; (colon = text.find(':', at)) != std::string::npos && colon > at && colon - at < 10;) {
    const std::size_t length = std::strtoul(text.substr(at, colon - at).c_str(), nullptr, 10);
    if (length > text.size() - colon - 1)
      break;
    parts.push_back(text.substr(colon + 1, length));
    at = colon + 1 + length;
  }
  std::vector<Output> outputs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    outputs.push_back({parts[i], parts[i + 1]});
  return outputs;
}

// Two of the program's own descriptors on one file write in turn where they
// share one open, and so one position, or where the later appends; apart,
// the later writes from a position of its own over the earlier's bytes.
// Where the system will not compare two opens, they count as apart.
bool writtenInTurn(const Destination& earlier, const Destination& later) {
  const pid_t self = ::getpid();
  const int flags = ::fcntl(later.descriptor, F_GETFL);
  return earlier.descriptor == later.descriptor || (flags >= 0 && (flags & O_APPEND) != 0) ||
         ::syscall(SYS_kcmp, self, self, KCMP_FILE, earlier.descriptor, later.descriptor) == 0;
}

} // namespace

namespace runFiles {

void start() {
  endingSignals::Held wait;
  endBySignal();
  closeOpenOutputs();
  for (Pipe& pipe : gRun.pipes)
    closeHeld(pipe);
  gRun = Run();
  gRun.started = true;
}

void end() {
  closeOpenOutputs();
  for (std::size_t i = gRun.firstWaiting; i < gRun.outputs.size(); ++i)
    if (gRun.outputs[i].state == Declared::waiting)
      passOver(gRun.outputs[i]);
  for (Pipe& pipe : gRun.pipes)
    closeHeld(pipe);
}

void endBySignal() {
  for (const OpenOutput& output : gRun.open)
    if (!output.temporary.empty())
      ::unlink(output.temporary.c_str());
  for (const Pipe& pipe : gRun.pipes)
    if (pipe.toRelease)
      releaseWithoutWaiting(pipe.path.c_str());
}

Destination opening(const std::string& name) {
  Destination now = findDestination(name);
  gRun.opening = gRun.outputs.size();
  if (!gRun.started)
    return now;
  // Outputs are opened in their order, most often the next one waiting:
  // the search starts there, so that thousands of outputs cost no more
  // than their count.
  std::vector<Declared>& outputs = gRun.outputs;
  std::size_t index = findDeclared(name, Declared::waiting, gRun.firstWaiting);
  if (index == outputs.size() && !now.identity.empty())
    for (index = gRun.firstWaiting; index < outputs.size(); ++index)
      if (outputs[index].state == Declared::waiting && outputs[index].identity == now.identity)
        break;
  if (index == outputs.size())
    return now;
  for (std::size_t earlier = gRun.firstWaiting; earlier < index; ++earlier)
    if (outputs[earlier].state == Declared::waiting)
      passOver(outputs[earlier]);
  Declared* output = &outputs[index];
  output->state = Declared::written;
  gRun.opening = index;
  while (gRun.firstWaiting < outputs.size() && outputs[gRun.firstWaiting].state != Declared::waiting)
    ++gRun.firstWaiting;
  // A pipe removed or replaced since it was declared has no output of this
  // one to come.
  if (output->pipe >= 0 && gRun.pipes[static_cast<std::size_t>(output->pipe)].identity != now.identity) {
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(output->pipe)];
    if (pipe.pending > 0 && --pipe.pending == 0)
      closeHeld(pipe);
    noteRelease(pipe);
  }
  // A file put in its place since may be one that the run reads, or the file
  // of another output (not of one declared as the same file: members of one
  // name are written in turn). The one it led to when declared was checked
  // then, or is replaced by design (the librarian's library).
  auto file = gRun.files.find(now.identity);
  if (now.identity != output->identity &&
      (inputAt(now) != nullptr || (now.onFile() && file != gRun.files.end() && file->second != output->identity)))
    now.kind = Destination::unusable;
  return now;
}

int openNamedPipe(const Destination& destination) {
  const int index = gRun.started ? pipeIndexOf(destination.identity) : -1;
  return index < 0 ? openForWriting(destination.path) : takePipe(gRun.pipes[static_cast<std::size_t>(index)]);
}

void opened(StreamTarget& target, const std::string& temporary) {
  struct stat made;
  if (gRun.opening < gRun.outputs.size() && ::fstat(target.descriptor, &made) == 0 && S_ISREG(made.st_mode))
    gRun.files[identityOf(made)] = gRun.outputs[gRun.opening].identity;
  endingSignals::Held wait;
  gRun.open.push_back({&target, temporary});
}

void closed(const StreamTarget& target) {
  endingSignals::Held wait;
  auto found = std::find_if(gRun.open.begin(), gRun.open.end(),
                            [&target](const OpenOutput& output) { return output.target == &target; });
  if (found != gRun.open.end())
    gRun.open.erase(found);
}

void noteInput(const struct stat& info, const std::string& name, bool readLater) {
  if (gRun.started)
    gRun.inputs.emplace(identityOf(info), Input{name, readLater});
}

} // namespace runFiles

void RunFiles::declareOutputs(const std::vector<Output>& outputs) {
  {
    endingSignals::Held wait;
    for (const Output& output : outputs)
      declare(output, Declared::waiting);
  }
  letSignalsThrough();
}

void RunFiles::handOver(const std::vector<Output>& outputs) {
  endingSignals::Held wait;
  std::vector<int> touched;
  for (const Output& output : outputs) {
    const std::size_t index = findDeclared(output.name, Declared::waiting, gRun.firstWaiting);
    if (index == gRun.outputs.size())
      continue;
    Declared* declared = &gRun.outputs[index];
    declared->state = Declared::handedOver;
    if (declared->pipe < 0)
      continue;
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(declared->pipe)];
    if (pipe.pending > 0)
      --pipe.pending;
    ++pipe.handed;
    touched.push_back(declared->pipe);
  }
  for (int index : touched) {
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(index)];
    if (pipe.pending > 0 && pipe.held < 0)
      pipe.held = holdWithoutWaiting(pipe.path);
    noteRelease(pipe);
  }
}

void RunFiles::takeBack(const std::vector<Output>& outputs, ChildEnd how) {
  endingSignals::Held wait;
  for (const Output& output : outputs) {
    const std::size_t index = findDeclared(output.name, Declared::handedOver);
    if (index == gRun.outputs.size())
      continue;
    Declared* declared = &gRun.outputs[index];
    declared->state = how == childNotStarted ? Declared::waiting : Declared::written;
    if (how == childNotStarted && index < gRun.firstWaiting)
      gRun.firstWaiting = index;
    if (declared->pipe < 0)
      continue;
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(declared->pipe)];
    --pipe.handed;
    // A child that ended before its start was done (a signal, a wrapper that
    // failed) never released its reader; one that did, or a writer held for
    // a later child, leaves nothing to release.
    if (how == childNotStarted)
      ++pipe.pending;
    else
      releaseWithoutWaiting(pipe.path.c_str());
    if (pipe.pending == 0)
      closeHeld(pipe);
    noteRelease(pipe);
  }
  // Its readers may wait at its outputs for ever: the run ends as on a signal
  // of its own, and no output is waited for any more.
  if (how == childEndedBySignal) {
    runFiles::endBySignal();
    gRun.firstWaiting = gRun.outputs.size();
  }
}

void RunFiles::passOutputsOn(const std::vector<Output>& outputs, bool sourcesRead) {
  if (outputs.empty())
    ::unsetenv(kPassedOnVariable);
  else
    ::setenv(kPassedOnVariable, encodePassedOn(outputs, sourcesRead).c_str(), 1);
}

bool RunFiles::declareOutputsPassedOn() {
  const char* text = std::getenv(kPassedOnVariable);
  const std::string parent = std::to_string(::getppid()) + ":";
  if (text == nullptr || std::string(text).compare(0, parent.size(), parent) != 0 ||
      std::strlen(text) < parent.size() + 2 || text[parent.size() + 1] != ':')
    return false;
  endingSignals::Held wait;
  for (const Output& output : decodePassedOn(text + parent.size() + 2))
    declare(output, Declared::anotherProgramsOutput);
  return text[parent.size()] == '1';
}

void RunFiles::findInputs(const std::vector<std::string>& names, bool readLater) {
  struct stat info;
  for (const std::string& name : names)
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      runFiles::noteInput(info, name, readLater);
}

bool RunFiles::isInput(const std::string& name) { return inputAt(findDestination(name)) != nullptr; }

std::string RunFiles::refusal() {
  std::vector<Destination> found;
  for (const Declared& declared : gRun.outputs)
    found.push_back(findDestination(declared.output.name));
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Declared& output = gRun.outputs[i];
    const std::string refused = "Could not write " + output.output.kind + " '" + output.output.name + "': ";
    // Where another program reads the file, or writes the output, the
    // message names the file, which the name given may not show.
    if (const Input* input = inputAt(found[i]))
      return refused +
             (output.state == Declared::anotherProgramsOutput || input->readLater ? "it is '" + input->name + "', "
                                                                                   : "it is ") +
             "a file that this run reads.";
    // One output replacing the file would take the other's bytes with it,
    // as would a descriptor writing over them.
    if (!found[i].onFile())
      continue;
    for (std::size_t j = 0; j < i; ++j)
      if (found[j].onFile() && found[j].identity == found[i].identity &&
          (found[i].isFile() || found[j].isFile() || !writtenInTurn(found[j], found[i])))
        return refused + "it is also the " + gRun.outputs[j].output.kind + " '" + gRun.outputs[j].output.name + "'.";
  }
  return std::string();
}

void closeOpenOutputs() {
  endingSignals::Held wait;
  for (OpenOutput& output : gRun.open) {
    if (output.target->descriptor >= 0)
      ::close(output.target->descriptor);
    output.target->descriptor = -1;
    if (!output.temporary.empty())
      ::unlink(output.temporary.c_str());
  }
  gRun.open.clear();
}

bool isStream(const std::string& name) { return findDestination(name).isStream(); }

} // namespace platform

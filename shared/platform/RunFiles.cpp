#include "RunFiles.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

#include "EndingSignals.h"
#include "RunFilesInternal.h"

namespace platform {

namespace {

// Temporary files that a signal handler removes. The handler may only read
// what it finds: fixed slots, each a path written in place before the slot
// is marked as holding it. A program writes its outputs one after the
// other, so a few slots are plenty.
class TemporaryFiles {
public:
  int add(const std::string& path) {
    if (path.size() >= PATH_MAX)
      return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
      int expected = freeSlot;
      if (cStates[slot].compare_exchange_strong(expected, fillingSlot)) {
        std::memcpy(cPaths[slot], path.c_str(), path.size() + 1);
        cStates[slot].store(heldSlot);
        return slot;
      }
    }
    return -1;
  }
  void remove(int slot) {
    if (slot >= 0 && slot < kSlots)
      cStates[slot].store(freeSlot);
  }
  void removeAll() {
    for (int slot = 0; slot < kSlots; ++slot)
      if (cStates[slot].load() == heldSlot) {
        ::unlink(cPaths[slot]);
        cStates[slot].store(freeSlot);
      }
  }

private:
  static constexpr int kSlots = 64;
  enum SlotState { freeSlot = 0, fillingSlot = 1, heldSlot = 2 };
  std::atomic<int> cStates[kSlots] = {};
  char cPaths[kSlots][PATH_MAX];
};

// A named pipe that outputs of the run lead to. It is also what a signal
// handler finds: the list of pipes changes only while the ending signals
// wait, and its path never changes once recorded.
struct Pipe {
  std::string identity;
  std::string path;
  int pending = 0; // outputs of this run to it still to come
  int held = -1;   // kept open while another of its outputs is to come
  // Whether a signal must release its reader: outputs still to come, or a
  // descriptor held.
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

// The one record of a run.
struct Run {
  bool started = false;
  std::map<std::string, std::string> inputs; // by identity: the name first read
  std::vector<Declared> outputs;             // in the order written
  std::size_t firstWaiting = 0;              // no output before it waits
  std::vector<Pipe> pipes;                   // in the order declared
};

Run gRun;
TemporaryFiles gTemporaries;
bool gHolding = false;
sigset_t gBeforeHold;

const char* const kPassedOnVariable = "OSTREL_LATER_OUTPUTS";

// Changes to the lists that a signal handler reads are made with the ending
// signals waiting.
class SignalsWait {
public:
  SignalsWait() { endingSignals::block(cPrevious); }
  ~SignalsWait() { endingSignals::restore(cPrevious); }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;

private:
  sigset_t cPrevious;
};

void noteRelease(Pipe& pipe) { pipe.toRelease = pipe.pending > 0 || pipe.held >= 0 ? 1 : 0; }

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
  int descriptor =
      pipe.held >= 0 ? ::fcntl(pipe.held, F_DUPFD_CLOEXEC, 0) : openForWriting(pipe.path);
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
  if (destination.kind == Destination::namedPipe && state == Declared::waiting) {
    declared.pipe = pipeIndexOf(destination.identity);
    if (declared.pipe < 0) {
      Pipe pipe;
      pipe.identity = destination.identity;
      pipe.path = destination.path;
      gRun.pipes.push_back(pipe);
      declared.pipe = static_cast<int>(gRun.pipes.size()) - 1;
    }
    Pipe& pipe = gRun.pipes[static_cast<std::size_t>(declared.pipe)];
    ++pipe.pending;
    noteRelease(pipe);
  }
  gRun.outputs.push_back(declared);
}

bool isInputIdentity(const Destination& destination) {
  return destination.isFile() && !destination.identity.empty() && gRun.inputs.count(destination.identity) != 0;
}

std::string encodePassedOn(const std::vector<Output>& outputs) {
  std::string text;
  for (const Output& output : outputs)
    for (const std::string* part : {&output.kind, &output.name})
      text += std::to_string(part->size()) + ":" + *part;
  return text;
}

std::vector<Output> decodePassedOn(const std::string& text) {
  std::vector<Output> outputs;
  std::size_t at = 0;
  std::string parts[2];
  for (;;) {
    for (std::string& part : parts) {
      std::size_t colon = text.find(':', at);
      if (colon == std::string::npos || colon == at || colon - at > 9)
        return outputs;
      const std::size_t length = std::strtoul(text.substr(at, colon - at).c_str(), nullptr, 10);
      if (length > text.size() - colon - 1)
        return outputs;
      part = text.substr(colon + 1, length);
      at = colon + 1 + length;
    }
    outputs.push_back({parts[0], parts[1]});
  }
}

} // namespace

namespace runFiles {

void start() {
  SignalsWait wait;
  gTemporaries.removeAll();
  for (Pipe& pipe : gRun.pipes) {
    if (pipe.toRelease)
      releaseWithoutWaiting(pipe.path.c_str());
    closeHeld(pipe);
  }
  gRun = Run();
  gRun.started = true;
}

void end() {
  for (std::size_t i = gRun.firstWaiting; i < gRun.outputs.size(); ++i)
    if (gRun.outputs[i].state == Declared::waiting)
      passOver(gRun.outputs[i]);
  for (Pipe& pipe : gRun.pipes)
    closeHeld(pipe);
  gTemporaries.removeAll();
}

void endBySignal() {
  gTemporaries.removeAll();
  const std::size_t count = gRun.pipes.size();
  const Pipe* pipes = gRun.pipes.data();
  for (std::size_t i = 0; i < count; ++i)
    if (pipes[i].toRelease)
      releaseWithoutWaiting(pipes[i].path.c_str());
}

void holdSignalsUntilDeclared() {
  if (gHolding)
    return;
  endingSignals::block(gBeforeHold);
  gHolding = true;
}

void letSignalsThrough() {
  if (!gHolding)
    return;
  gHolding = false;
  endingSignals::restore(gBeforeHold);
}

Destination opening(const std::string& name) {
  Destination now = findDestination(name);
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
  // A file put in its place since may be one that the run reads. The one it
  // led to when declared was checked then, or is replaced by design (the
  // librarian's library).
  if (now.identity != output->identity && isInputIdentity(now))
    now.kind = Destination::unusable;
  return now;
}

int openNamedPipe(const Destination& destination) {
  int index = gRun.started ? pipeIndexOf(destination.identity) : -1;
  if (index < 0)
    return openForWriting(destination.path);
  return takePipe(gRun.pipes[static_cast<std::size_t>(index)]);
}

void noteInput(const struct stat& info, const std::string& name) {
  if (gRun.started)
    gRun.inputs.emplace(identityOf(info), name);
}

int watchTemporary(const std::string& path) { return gTemporaries.add(path); }

void forgetTemporary(int slot) { gTemporaries.remove(slot); }

} // namespace runFiles

void RunFiles::declareOutputs(const std::vector<Output>& outputs) {
  {
    SignalsWait wait;
    for (const Output& output : outputs)
      declare(output, Declared::waiting);
  }
  runFiles::letSignalsThrough();
}

void RunFiles::handOver(const std::vector<Output>& outputs) {
  SignalsWait wait;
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
  SignalsWait wait;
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
    if (how == childNotStarted)
      ++pipe.pending;
    else if (how == childEndedBySignal)
      releaseWithoutWaiting(pipe.path.c_str());
    if (pipe.pending == 0)
      closeHeld(pipe);
    noteRelease(pipe);
  }
}

void RunFiles::passOutputsOn(const std::vector<Output>& outputs) {
  if (outputs.empty())
    ::unsetenv(kPassedOnVariable);
  else
    ::setenv(kPassedOnVariable, encodePassedOn(outputs).c_str(), 1);
}

void RunFiles::declareOutputsPassedOn() {
  const char* text = std::getenv(kPassedOnVariable);
  if (text == nullptr)
    return;
  SignalsWait wait;
  for (const Output& output : decodePassedOn(text))
    declare(output, Declared::anotherProgramsOutput);
}

void RunFiles::findInputs(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat info;
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      runFiles::noteInput(info, name);
  }
}

bool RunFiles::isInput(const std::string& name) { return isInputIdentity(findDestination(name)); }

std::string RunFiles::refusal() {
  std::vector<Output> own;
  for (const Declared& declared : gRun.outputs)
    if (declared.state != Declared::anotherProgramsOutput)
      own.push_back(declared.output);
  std::string refused = refusal(own);
  if (!refused.empty())
    return refused;
  // Another program's output names the file of this run that it would
  // replace, since that program does not read it itself.
  for (const Declared& declared : gRun.outputs) {
    if (declared.state != Declared::anotherProgramsOutput)
      continue;
    const Destination destination = findDestination(declared.output.name);
    if (isInputIdentity(destination))
      return "Could not write " + declared.output.kind + " '" + declared.output.name + "': it is '" +
             gRun.inputs[destination.identity] + "', a file that this run reads.";
  }
  return std::string();
}

std::string RunFiles::refusal(const std::vector<Output>& outputs, std::size_t firstChecked) {
  std::vector<Destination> found;
  for (const Output& output : outputs)
    found.push_back(findDestination(output.name));
  for (std::size_t i = firstChecked; i < outputs.size(); ++i) {
    const Output& output = outputs[i];
    const std::string refused = "Could not write " + output.kind + " '" + output.name + "': ";
    if (isInputIdentity(found[i]))
      return refused + "it is a file that this run reads.";
    if (!found[i].isFile())
      continue;
    for (std::size_t j = 0; j < i; ++j)
      if (found[j].isFile() && found[j].identity == found[i].identity)
        return refused + "it is also the " + outputs[j].kind + " '" + outputs[j].name + "'.";
  }
  return std::string();
}

bool isStream(const std::string& name) { return findDestination(name).isStream(); }

} // namespace platform

#include "RunFiles.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Paths that a signal handler acts on. The handler may only read what it
// finds: fixed slots, each a path written in place before the slot is marked
// as holding it.
class SignalSafePaths {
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
  template <class Action> void forEach(Action action) {
    for (int slot = 0; slot < kSlots; ++slot)
      if (cStates[slot].load() == heldSlot)
        action(slot, cPaths[slot]);
  }

private:
  static constexpr int kSlots = 64;
  enum SlotState { freeSlot = 0, fillingSlot = 1, heldSlot = 2 };
  std::atomic<int> cStates[kSlots] = {};
  char cPaths[kSlots][PATH_MAX];
};

// A named pipe that outputs of the run lead to.
struct Pipe {
  std::string identity;
  std::string path;
  int pending = 0;      // declared outputs not yet opened
  bool opened = false;  // by the run, at least once
  int held = -1;        // kept open while another of its outputs is to come
  int signalSlot = -1;  // where a signal finds it until it is opened
};

// The one record of a run.
struct Run {
  bool started = false;
  std::set<std::string> inputs;                // identities of the files read
  std::map<std::string, Destination> destinations; // by name, as found the first time
  std::vector<Pipe> pipes;                     // in the order declared
};

Run gRun;
SignalSafePaths gTemporaries;
SignalSafePaths gUnopenedPipes;

Pipe* pipeOf(const std::string& identity) {
  for (Pipe& pipe : gRun.pipes)
    if (pipe.identity == identity)
      return &pipe;
  return nullptr;
}

// Where name leads: within a run, as found the first time it was asked.
Destination recorded(const std::string& name) {
  if (!gRun.started)
    return findDestination(name);
  auto found = gRun.destinations.find(name);
  if (found == gRun.destinations.end())
    found = gRun.destinations.emplace(name, findDestination(name)).first;
  return found->second;
}

void removeTemporaries() {
  gTemporaries.forEach([](int slot, const char* path) {
    ::unlink(path);
    gTemporaries.remove(slot);
  });
}

// A reader that waits is released: it reads an empty stream. None is waited
// for.
void openUnopenedPipesWithoutWaiting() {
  gUnopenedPipes.forEach([](int slot, const char* path) {
    int descriptor = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0)
      ::close(descriptor);
    gUnopenedPipes.remove(slot);
  });
}

void closeHeldPipes() {
  for (Pipe& pipe : gRun.pipes)
    if (pipe.held >= 0) {
      ::close(pipe.held);
      pipe.held = -1;
    }
}

} // namespace

void RunFiles::start() {
  removeTemporaries();
  closeHeldPipes();
  openUnopenedPipesWithoutWaiting();
  gRun = Run();
  gRun.started = true;
}

void RunFiles::end() {
  closeHeldPipes();
  for (Pipe& pipe : gRun.pipes) {
    if (pipe.opened || pipe.pending == 0)
      continue;
    gUnopenedPipes.remove(pipe.signalSlot);
    int descriptor = openForWriting(pipe.path);
    if (descriptor >= 0)
      ::close(descriptor);
    pipe.opened = true;
  }
  removeTemporaries();
}

void RunFiles::endBySignal() {
  removeTemporaries();
  openUnopenedPipesWithoutWaiting();
}

void RunFiles::declareOutputs(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const Destination destination = recorded(name);
    if (destination.kind != Destination::namedPipe)
      continue;
    Pipe* pipe = pipeOf(destination.identity);
    if (pipe == nullptr) {
      gRun.pipes.emplace_back();
      pipe = &gRun.pipes.back();
      pipe->identity = destination.identity;
      pipe->path = destination.path;
    }
    if (!pipe->opened && pipe->signalSlot < 0)
      pipe->signalSlot = gUnopenedPipes.add(pipe->path);
    ++pipe->pending;
  }
}

void RunFiles::releaseOutputs(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    Pipe* pipe = pipeOf(recorded(name).identity);
    if (pipe == nullptr || pipe->pending == 0)
      continue;
    if (--pipe->pending == 0 && !pipe->opened) {
      gUnopenedPipes.remove(pipe->signalSlot);
      pipe->signalSlot = -1;
    }
  }
}

void RunFiles::findInputs(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat info;
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      noteInput(info);
  }
}

void RunFiles::noteInput(const struct stat& info) {
  if (gRun.started)
    gRun.inputs.insert(identityOf(info));
}

bool RunFiles::isInput(const std::string& name) {
  const Destination destination = recorded(name);
  return destination.kind == Destination::regularFile && gRun.inputs.count(destination.identity) != 0;
}

std::string RunFiles::refusal(const std::vector<Output>& outputs, std::size_t firstChecked) {
  for (std::size_t i = firstChecked; i < outputs.size(); ++i) {
    const Output& output = outputs[i];
    const std::string refused = "Could not write " + output.kind + " '" + output.name + "': ";
    if (isInput(output.name))
      return refused + "it is a file that this run reads.";
    const Destination destination = recorded(output.name);
    if (!destination.isFile())
      continue;
    for (std::size_t j = 0; j < i; ++j) {
      const Destination earlier = recorded(outputs[j].name);
      if (earlier.isFile() && earlier.identity == destination.identity)
        return refused + "it is also the " + outputs[j].kind + " '" + outputs[j].name + "'.";
    }
  }
  return std::string();
}

Destination RunFiles::destinationOf(const std::string& name) { return recorded(name); }

int RunFiles::openNamedPipe(const Destination& destination) {
  Pipe* pipe = pipeOf(destination.identity);
  int descriptor = pipe != nullptr && pipe->held >= 0 ? ::fcntl(pipe->held, F_DUPFD_CLOEXEC, 0)
                                                      : openForWriting(destination.path);
  if (descriptor < 0 || pipe == nullptr)
    return descriptor;
  if (!pipe->opened) {
    pipe->opened = true;
    gUnopenedPipes.remove(pipe->signalSlot);
    pipe->signalSlot = -1;
  }
  if (pipe->pending > 0)
    --pipe->pending;
  // The reader reads to the close of the last descriptor: one is kept while
  // another output to this pipe is still to come.
  if (pipe->pending > 0 && pipe->held < 0) {
    pipe->held = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  } else if (pipe->pending == 0 && pipe->held >= 0) {
    ::close(pipe->held);
    pipe->held = -1;
  }
  return descriptor;
}

int RunFiles::watchTemporary(const std::string& path) { return gTemporaries.add(path); }

void RunFiles::forgetTemporary(int slot) { gTemporaries.remove(slot); }

bool isStream(const std::string& name) { return RunFiles::destinationOf(name).isStream(); }

} // namespace platform

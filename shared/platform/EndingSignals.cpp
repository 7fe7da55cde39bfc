#include "EndingSignals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace endingSignals {

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The handler may only read what it finds: fixed slots, each a path written
// in place before the slot is marked as holding it, and a child's number.
constexpr int kSlots = 64;
enum SlotState { freeSlot = 0, fillingSlot = 1, heldSlot = 2 };
std::atomic<int> gSlotStates[kSlots];
char gTemporaries[kSlots][PATH_MAX];
volatile sig_atomic_t gChild = 0;

void removeTemporaries() {
  for (int slot = 0; slot < kSlots; ++slot)
    if (gSlotStates[slot].load() == heldSlot)
      ::unlink(gTemporaries[slot]);
}

// Only calls that are safe in a signal handler.
void onEndingSignal(int signal) {
  removeTemporaries();
  const pid_t child = gChild;
  if (child > 0) {
    // A stopped child would never take the signal.
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void blockedEndingSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int signal : kEndingSignals)
    sigaddset(&set, signal);
}

} // namespace

// Only where a signal still has its default action, so that an ignored one
// stays ignored and a handler of the host (a test runner, a fuzzer) stays in
// place. An exit (a fatal report ends the process from where it stands)
// removes the temporary files as well.
void install() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onEndingSignal;
  blockedEndingSignals(action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) {
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
      ::sigaction(signal, &action, nullptr);
  }
  std::atexit(removeTemporaries);
}

int addTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX)
    return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = freeSlot;
    if (gSlotStates[slot].compare_exchange_strong(expected, fillingSlot)) {
      std::memcpy(gTemporaries[slot], path.c_str(), path.size() + 1);
      gSlotStates[slot].store(heldSlot);
      return slot;
    }
  }
  return -1;
}

void removeTemporary(int slot) {
  if (slot >= 0 && slot < kSlots)
    gSlotStates[slot].store(freeSlot);
}

void beforeChild(sigset_t& previous) {
  sigset_t blocked;
  blockedEndingSignals(blocked);
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
}

void watchChild(pid_t child, const sigset_t& previous) {
  gChild = child > 0 ? child : 0;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void forgetChild() { gChild = 0; }

} // namespace endingSignals
} // namespace platform

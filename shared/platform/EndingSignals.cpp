#include "EndingSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace endingSignals {

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The handler may only read what it finds: fixed slots, each a path made
// before it was put there, and a child's number.
constexpr int kSlots = 64;
std::atomic<char*> gTemporaries[kSlots];
volatile sig_atomic_t gChild = 0;

void removeTemporaries() {
  for (std::atomic<char*>& slot : gTemporaries) {
    char* path = slot.load();
    if (path != nullptr)
      ::unlink(path);
  }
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

// Once, before the first temporary file or child: only where a signal still
// has its default action, so that an ignored one stays ignored and a handler
// of the host (a test runner, a fuzzer) stays in place. An exit (a fatal
// report ends the process from where it stands) removes the temporary files
// as well.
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

} // namespace

int addTemporary(const std::string& path) {
  install();
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (int slot = 0; slot < kSlots; ++slot) {
    char* empty = nullptr;
    if (gTemporaries[slot].compare_exchange_strong(empty, copy))
      return slot;
  }
  delete[] copy;
  return -1;
}

void removeTemporary(int slot) {
  if (slot < 0 || slot >= kSlots)
    return;
  delete[] gTemporaries[slot].exchange(nullptr);
}

void beforeChild(sigset_t& previous) {
  install();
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

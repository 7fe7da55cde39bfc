// Preloaded into a program whose temporary files and children a test
// interferes with, through the environment; without it nothing changes.
// - OSTREL_TEST_TRAP_NAME: the temporary files made beside an output
//   (mkostemp) whose name holds this text are trapped:
//   - OSTREL_TEST_TRAP_ERRNO=N: each fails with the error number N;
//   - OSTREL_TEST_TRAP_TAKEN=1: another file takes a name of that pattern
//     first (it holds "foreign"; its path goes to OSTREL_TEST_TRAP_NOTE), and
//     SIGTERM is raised just before the file is made.
// - OSTREL_TEST_TRAP_NO_STREAM=1: no stream can be made (fopencookie fails)
//   for the temporary files of OSTREL_TEST_TRAP_NAME; the stream's cookie
//   begins with the descriptor it writes.
// - OSTREL_TEST_TRAP_REAPED=1: after each wait that reaps a child, SIGTERM is
//   raised; a signal sent to a child already reaped is written to
//   OSTREL_TEST_TRAP_NOTE.
// - OSTREL_TEST_TRAP_EARLY=1: SIGTERM is raised at the program's first
//   opendir, the record of its starting descriptors in the first moments of
//   main, before it knows its outputs.
// - OSTREL_TEST_TRAP_CHILD=exit or signal-parent: the linker ends before its
//   main: it exits with status 1, or it sends SIGTERM to the program that
//   started it (the link shell) and waits to be ended.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char*, int, ...);
using Wait = pid_t (*)(pid_t, int*, int);
using Kill = int (*)(pid_t, int);
using OpenDirectory = DIR* (*)(const char*);
Open gOpen;
Wait gWaitpid;
Kill gKill;
OpenDirectory gOpendir;

// Found before any signal handler may need them.
__attribute__((constructor)) void findTheRealCalls() {
  gOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  gWaitpid = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "waitpid"));
  gKill = reinterpret_cast<Kill>(dlsym(RTLD_NEXT, "kill"));
  gOpendir = reinterpret_cast<OpenDirectory>(dlsym(RTLD_NEXT, "opendir"));
  const char* child = getenv("OSTREL_TEST_TRAP_CHILD");
  if (child == nullptr || strcmp(program_invocation_short_name, "_ostrel") != 0)
    return;
  if (strcmp(child, "exit") == 0)
    _exit(1);
  gKill(getppid(), SIGTERM);
  for (;;)
    pause();
}

pid_t gReaped[64];
int gReapedCount = 0;

void note(const char* text) {
  const char* path = getenv("OSTREL_TEST_TRAP_NOTE");
  if (path == nullptr)
    return;
  int file = gOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0)
    return;
  if (write(file, text, strlen(text)) < 0) {
  }
  close(file);
}

using MakeTemporary = int (*)(char*, int);

// A trapped temporary file: what it then returns, or the real call's file.
int makeTemporary(const char* real, char* pattern, int flags) {
  const char* name = getenv("OSTREL_TEST_TRAP_NAME");
  if (name != nullptr && strstr(pattern, name) != nullptr) {
    if (const char* number = getenv("OSTREL_TEST_TRAP_ERRNO")) {
      errno = atoi(number);
      return -1;
    }
    if (getenv("OSTREL_TEST_TRAP_TAKEN") != nullptr) {
      char taken[4200];
      snprintf(taken, sizeof taken, "%.*sTAKEN0", static_cast<int>(strlen(pattern) - 6), pattern);
      int foreign = gOpen(taken, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (foreign >= 0) {
        if (write(foreign, "foreign", 7) < 0) {
        }
        close(foreign);
        char line[4300];
        snprintf(line, sizeof line, "%s\n", taken);
        note(line);
      }
      raise(SIGTERM);
    }
  }
  return reinterpret_cast<MakeTemporary>(dlsym(RTLD_NEXT, real))(pattern, flags);
}

} // namespace

extern "C" int mkostemp(char* pattern, int flags) { return makeTemporary("mkostemp", pattern, flags); }

extern "C" int mkostemp64(char* pattern, int flags) { return makeTemporary("mkostemp64", pattern, flags); }

extern "C" FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t functions) {
  using Open = FILE* (*)(void*, const char*, cookie_io_functions_t);
  const char* name = getenv("OSTREL_TEST_TRAP_NAME");
  if (getenv("OSTREL_TEST_TRAP_NO_STREAM") != nullptr && name != nullptr) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", *static_cast<int*>(cookie));
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    if (strstr(path, name) != nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
  }
  return reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopencookie"))(cookie, mode, functions);
}

extern "C" pid_t waitpid(pid_t child, int* status, int options) {
  pid_t reaped = gWaitpid(child, status, options);
  if (reaped > 0 && getenv("OSTREL_TEST_TRAP_REAPED") != nullptr) {
    if (gReapedCount < 64)
      gReaped[gReapedCount++] = reaped;
    raise(SIGTERM);
  }
  return reaped;
}

extern "C" int kill(pid_t process, int signal) {
  for (int i = 0; i < gReapedCount; ++i)
    if (gReaped[i] == process) {
      char line[64];
      snprintf(line, sizeof line, "signal %d to reaped child\n", signal);
      note(line);
    }
  return gKill(process, signal);
}

extern "C" DIR* opendir(const char* path) {
  static bool raised = false;
  if (!raised && getenv("OSTREL_TEST_TRAP_EARLY") != nullptr) {
    raised = true;
    raise(SIGTERM);
  }
  return gOpendir(path);
}

// Preloaded into a program that a test ends by a signal while it holds a
// complete temporary output: before its Nth rename (OSTREL_TEST_STOP_AT_RENAME,
// default 1), the point where a finished output takes the place of the old
// one, the program writes its process number to the file that
// OSTREL_TEST_STOP_NOTE names and stops itself (SIGSTOP). The test then sends
// the signal and lets it go on. Without OSTREL_TEST_STOP_NOTE nothing changes.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  static int renames = 0;
  const char* note = getenv("OSTREL_TEST_STOP_NOTE");
  const char* at = getenv("OSTREL_TEST_STOP_AT_RENAME");
  if (note != nullptr && ++renames == (at != nullptr ? atoi(at) : 1)) {
    char text[32];
    int length = snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    int file = open(note, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
      if (write(file, text, static_cast<size_t>(length)) != length) {
      }
      close(file);
    }
    raise(SIGSTOP);
  }
  return real(from, to);
}

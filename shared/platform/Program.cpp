#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <fcntl.h>
#include <unistd.h>

#include "Destination.h"
#include "EndingSignals.h"

namespace platform {

namespace {

bool gStandardOutputFailed = false;

ssize_t writeStandardOutput(void*, const char* bytes, std::size_t count) {
  std::size_t written = writeAll(STDOUT_FILENO, bytes, count);
  if (written < count)
    gStandardOutputFailed = true;
  return static_cast<ssize_t>(written);
}

// C++'s standard output goes through C's, one write after the other, as it
// does by default.
class ThroughStandardOutput : public std::streambuf {
protected:
  int overflow(int c) override { return c == EOF ? 0 : std::fputc(c, stdout); }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout));
  }
  int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

// The parent may hand over standard output as a non-blocking open file (a
// pipe whose other end is slow); C's own stream would drop what the pipe
// cannot take at once. Everything the program prints goes through writeAll,
// which waits instead, and the open file's flags, shared with the parent,
// stay as they are.
void takeOverStandardOutput() {
  cookie_io_functions_t through = {nullptr, writeStandardOutput, nullptr, nullptr};
  std::FILE* file = ::fopencookie(nullptr, "w", through);
  if (file == nullptr)
    return;
  std::cout.flush();
  std::fflush(stdout);
  std::setvbuf(file, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = file;
  // Never deleted: the runtime flushes std::cout after every static object is gone.
  std::cout.rdbuf(new ThroughStandardOutput);
}

// A standard descriptor that the program was started without would go to the
// first file the program opens, and its messages into that file. Each is held
// by a file open for reading only, so that a write there fails, as it would
// have failed on the closed descriptor.
void occupyClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
      continue;
    int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != descriptor) {
      ::dup2(opened, descriptor);
      ::close(opened);
    }
  }
}

} // namespace

void startProgram() {
  recordStartingDescriptors();
  occupyClosedStandardDescriptors();
  endingSignals::install();
  beginRun();
  takeOverStandardOutput();
}

void endProgram(int status) {
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || gStandardOutputFailed;
  if (failed) {
    std::fputs("Error - Could not write standard output.\n", stderr);
    if (status == 0)
      status = 1;
  }
  std::exit(status);
}

} // namespace platform

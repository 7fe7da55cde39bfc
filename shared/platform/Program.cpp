#include "Program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <fcntl.h>
#include <unistd.h>

#include "Destination.h"
#include "EndingSignals.h"
#include "RunFilesInternal.h"
#include "WaitingStream.h"

namespace platform {

namespace {

// Never destroyed: the C library flushes stdout after every static object
// is gone.
StreamTarget& gStandardOutput = *new StreamTarget;
StreamTarget& gStandardError = *new StreamTarget;
bool gHolding = false;
sigset_t gBeforeHold;

// C++'s stream goes through C's, one write after the other, as it does by
// default.
class ThroughCStream : public std::streambuf {
public:
  explicit ThroughCStream(std::FILE*& stream) : cStream(stream) {}

protected:
  int overflow(int c) override { return c == EOF ? 0 : std::fputc(c, cStream); }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), cStream));
  }
  int sync() override { return std::fflush(cStream) == 0 ? 0 : -1; }

private:
  std::FILE*& cStream;
};

// The parent may hand over standard output or error as a non-blocking open
// file (a pipe whose other end is slow); C's own streams would drop what the
// pipe cannot take at once. Everything the program prints goes through the
// waiting stream instead, as its outputs do, and the open file's flags,
// shared with the parent, stay as they are. Standard error stays unbuffered.
void takeOverStandardStreams() {
  static bool taken = false;
  if (taken)
    return;
  gStandardOutput.descriptor = STDOUT_FILENO;
  gStandardError.descriptor = STDERR_FILENO;
  std::FILE* output = openWaitingStream(gStandardOutput);
  std::FILE* error = openWaitingStream(gStandardError);
  if (output == nullptr || error == nullptr)
    return;
  taken = true;
  flushStandardStreams();
  gStandardOutput.holding = gStandardError.holding = gHolding;
  std::setvbuf(output, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  std::setvbuf(error, nullptr, _IONBF, 0);
  stdout = output;
  stderr = error;
  // Never deleted: the runtime flushes std::cout after every static object is gone.
  std::cout.rdbuf(new ThroughCStream(stdout));
  std::cerr.rdbuf(new ThroughCStream(stderr));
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

bool flushStandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  const bool flushed = std::fflush(stdout) == 0;
  std::fflush(stderr);
  return flushed;
}

// A signal held back ends the run here, its outputs known; what was printed
// meanwhile goes out after it, as a write that may wait.
void letSignalsThrough() {
  if (!gHolding)
    return;
  gHolding = false;
  endingSignals::restore(gBeforeHold);
  flushStandardStreams();
  letGo(gStandardOutput);
  letGo(gStandardError);
}

void startProgram() {
  if (!gHolding) {
    endingSignals::block(gBeforeHold);
    gHolding = gStandardOutput.holding = gStandardError.holding = true;
  }
  recordStartingDescriptors();
  occupyClosedStandardDescriptors();
  endingSignals::install();
  takeOverStandardStreams();
  startRun();
}

void startRun() {
  std::clearerr(stdout);
  gStandardOutput.failed = false;
  runFiles::start();
}

void endProgram(int status) {
  // A signal that came while the outputs were still unknown ends the
  // program now, by that signal.
  letSignalsThrough();
  const bool failed = !flushStandardStreams() || std::ferror(stdout) || gStandardOutput.failed;
  runFiles::end();
  if (failed) {
    std::fputs("Error - Could not write standard output.\n", stderr);
    if (status == 0)
      status = 1;
  }
  std::exit(status);
}

void endProgramAtOnce(int status) {
  runFiles::endBySignal();
  std::_Exit(status);
}

} // namespace platform

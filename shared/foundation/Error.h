#ifndef OSTREL_FOUNDATION_ERROR_H
#define OSTREL_FOUNDATION_ERROR_H

#include <sstream>
#include <string>

// The one place where errors and warnings are counted and printed, and where a
// run ends with its summary and exit status.
class Error {
public:
  enum Type { error = 0, warning = 1 };

  // A new run in this process: no errors or warnings counted, neither quiet
  // nor verbose, nothing to do before the summary, and the run as new
  // (platform::startRun). A program starts its one run with
  // platform::startProgram; tests and fuzz targets that run several commands
  // in one process start each of them here.
  static void startRun();

  static void verbose(bool on);
  static void quiet(bool on);
  static bool isQuiet();
  static int errors();
  static int warnings();

  static void report(Type type, const std::string& where, const std::string& message, bool fatal);
  // The message is the stream's text up to its first NUL.
  static void report(Type type, const std::string& where, std::ostringstream& message, bool fatal);

  [[noreturn]] static void terminate(int status);
  // One action that the end of the run performs before its summary, whatever
  // the status and wherever the end comes from (a fatal report too); null
  // takes it back. The linker's map on a stream gets its last bytes there.
  static void beforeSummary(void (*action)());

private:
  static int cErrors;
  static int cWarnings;
  static bool cVerbose;
  static bool cQuiet;
  static void (*cBeforeSummary)();
};

#endif

/*
 * Counts and prints errors and warnings and brings the program to its end. Both report() forms
 * lead to one counter and printer, which calls terminate() for a fatal message. The counters, the
 * two output modes and the pending action are static, so startRun() must reset them before another
 * run in the same process.
 */
#include "Error.h"

#include <iostream>

#include "Program.h"
#include "RunFiles.h"

int Error::cErrors = 0;
int Error::cWarnings = 0;
bool Error::cVerbose = false;
bool Error::cQuiet = false;
void (*Error::cBeforeSummary)() = nullptr;

void Error::startRun() {
  cErrors = 0;
  cWarnings = 0;
  cVerbose = false;
  cQuiet = false;
  cBeforeSummary = nullptr;
  platform::startRun();
}

void Error::verbose(bool on) { cVerbose = on; }
void Error::quiet(bool on) { cQuiet = on; }
bool Error::isQuiet() { return cQuiet; }
int Error::errors() { return cErrors; }
int Error::warnings() { return cWarnings; }

void Error::report(Type type, const std::string& /*where*/, const std::string& message, bool fatal) {
  if (type == warning) {
    // Counting comes before the output tests, so the totals include messages that quiet or
    // non-verbose mode hides.
    ++cWarnings;
    if (!cQuiet && cVerbose)
      std::cout << "Warning - " << message << '\n';
  } else {
    ++cErrors;
    if (!cQuiet)
      std::cout << "Error - " << message << '\n';
  }
  if (!cQuiet)
    std::cout.flush();
  if (fatal)
    terminate(-1);
}

void Error::report(Type type, const std::string& where, std::ostringstream& message, bool fatal) {
  std::string text = message.str();
  // The text is cut at its first NUL, so a name padded with zero bytes also drops whatever was
  // streamed after it.
  std::string::size_type nul = text.find('\0');
  if (nul != std::string::npos)
    text.erase(nul);
  // Emptying the caller's stream lets it be reused for the next message.
  message.str(std::string());
  report(type, where, text, fatal);
}

void Error::beforeSummary(void (*action)()) { cBeforeSummary = action; }

void Error::terminate(int status) {
  platform::closeOpenOutputs();
  // Taken once: the action may itself end the run with a fatal report.
  if (void (*action)() = cBeforeSummary) {
    cBeforeSummary = nullptr;
    action();
  }
  // The summary follows the action, so errors the action reports are included in the totals.
  if (!cQuiet) {
    std::cout.flush();
    std::cout << "Errors    : " << cErrors << '\n';
    if (cVerbose)
      std::cout << "Warnings  : " << cWarnings << '\n';
    std::cout << '\n';
    std::cout.flush();
  }
  platform::endProgram(status);
}

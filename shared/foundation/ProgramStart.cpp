#include "ProgramStart.h"

#include <exception>
#include <iostream>
#include <new>

#include "CommandLine.h"
#include "Error.h"
#include "Program.h"
#include "Version.h"

namespace {

// Nothing unwinds here: the memory the run holds stays held, but the
// allocation that failed is rarely the last that could succeed. A second
// failure on the way out, here or later, ends the run at once.
[[noreturn]] void endOnUncaughtException() {
  static bool ending = false;
  if (ending)
    platform::endProgramAtOnce(255);
  ending = true;
  try {
    std::string message = "Internal error.";
    try {
      if (std::exception_ptr thrown = std::current_exception())
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      message = "Out of memory.";
    } catch (const std::exception& thrown) {
      message = std::string("Internal error: ") + thrown.what();
    } catch (...) {
    }
    Error::report(Error::error, "main()", message, true);
  } catch (...) {
  }
  platform::endProgramAtOnce(255);
}

} // namespace

std::vector<std::string> beginProgram(int argc, char** argv, const std::string& banner) {
  std::set_terminate(endOnUncaughtException);
  platform::startProgram();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Error::quiet(quietAsked(arguments));
  if (!Error::isQuiet() && !banner.empty()) {
    std::cout << banner;
    platform::flushStandardStreams();
  }
  return arguments;
}

std::string bannerOf(const char* identification) {
  return std::string(identification) + "\n" + Version::notice() + "\n";
}

/*
 * Checks what Error prints, counts and returns as exit status. Each case runs in a child process,
 * because terminate ends the process and because counters and the quiet and verbose settings would
 * otherwise carry over into the next case. The parent then compares the captured output and the
 * status with the table.
 */
#include "Error.h"

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

struct ErrorCase {
  const char* name;
  std::function<void()> body;
  std::string output;
  // Only the low eight bits of an exit status survive, so the fatal case's -1 arrives as 255.
  int status;
};

void twoErrorsThenFail() {
  Error::report(Error::error, "Test::one()", "first", false);
  Error::report(Error::error, "Test::two()", "second", false);
  Error::terminate(1);
}

TEST(Error, ReportsAndSummaries) {
  const ErrorCase cases[] = {
      {"two errors", twoErrorsThenFail, "Error - first\nError - second\nErrors    : 2\n\n", 1},
      {"quiet run prints nothing",
       [] {
         Error::quiet(true);
         Error::report(Error::error, "x", "first", false);
         Error::report(Error::error, "x", "second", false);
         // Printed output cannot show this count, so a wrong one leaves with 99, which fails the
         // status comparison.
         if (Error::errors() != 2)
           std::_Exit(99);
         Error::terminate(1);
       },
       "", 1},
      {"warning without verbose is counted, not printed",
       [] {
         Error::report(Error::warning, "x", "careful", false);
         if (Error::warnings() != 1)
           std::_Exit(99);
         Error::terminate(0);
       },
       "Errors    : 0\n\n", 0},
      {"verbose prints warnings and their count",
       [] {
         Error::verbose(true);
         Error::report(Error::warning, "x", "careful", false);
         Error::terminate(0);
       },
       "Warning - careful\nErrors    : 0\nWarnings  : 1\n\n", 0},
      {"fatal ends with -1 after the summary",
       [] {
         Error::report(Error::error, "x", "broken", true);
         // Were the fatal report to return, this text would land in the output and fail the case.
         std::printf("not reached\n");
       },
       "Error - broken\nErrors    : 1\n\n", 255},
      {"empty message keeps its blank", [] { Error::report(Error::error, "x", "", false); },
       "Error - \n", 0},
      {"stream message is cut at its NUL",
       [] {
         std::ostringstream message;
         // std::ends puts a NUL into the stream; the text behind it must not be printed.
         message << "Coff file '" << "a.o" << "' bad." << std::ends << "hidden";
         Error::report(Error::error, "Coff::make()", message, false);
         Error::terminate(1);
       },
       "Error - Coff file 'a.o' bad.\nErrors    : 1\n\n", 1},
  };
  for (const ErrorCase& c : cases) {
    RunResult result = runInChild(c.body);
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
}

} // namespace

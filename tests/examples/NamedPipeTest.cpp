// Outputs to named pipes, run from bash as a user runs them, whichever of the
// reader and the program starts first: the reader receives what a regular
// file of that name holds at the end of the same run, and is never left
// waiting, however the run ends.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "LinkedExample.h"

namespace {

using namespace examples;

// blink's folder with its executable, and command files that fail in the
// middle of a link (an undefined symbol) and at its start (a fatal report).
class PipeFolder {
public:
  PipeFolder() : cLinked("blink") {
    writeFile(file("blink.cof"), readFile(goldenFile("blink", ".cof").string()));
    writeFile(file("undefined.lkr"), "CODEPAGE NAME=page START=0x0 END=0x7FF\n"
                                     "DATABANK NAME=gpr0 START=0x20 END=0x7F\n");
    writeFile(file("fatal.lkr"), "CODEPAGE NAME=page START=0x10 END=0x5\n");
  }
  std::string file(const std::string& name) const { return (cLinked.folder() / name).string(); }
  const fs::path& folder() const { return cLinked.folder(); }

private:
  LinkedExample cLinked;
};

std::string statusLine(const RunResult& run) { return run.output.substr(0, run.output.find('\n')); }

struct PipeCase {
  const char* program;
  std::string arguments; // quiet, so that standard output holds only the status
  std::string pipe;      // the output that is a named pipe in the piped runs
};

const PipeCase kCases[] = {
    {"_ostrel", "blink.lkr /q /m out.map", "out.map"},
    {"_ostrel", "blink.lkr /q /m out.map /o missing/blink.cof", "out.map"}, // fails after the placement
    {"_ostrel", "missing.lkr /q /m out.map", "out.map"},
    {"_ostrel", "main.o undefined.lkr /q /o out.cof", "out.cof"},
    {"_ostrel", "main.o fatal.lkr /q /m out.map", "out.map"},
    {"ostrel", "blink.lkr /q /m out.map /o missing/blink.cof", "out.map"},
    {"quelm", "/q blink.cof", "blink.lst"},
    {"brask", "/q blink.cof", "blink.hex"},
    {"brask", "/q main.o", "main.hex"}, // no executable
    {"vandry", "/q /c new.lib led.o", "new.lib"},
    {"vandry", "/q /x leds.lib", "led.o"},
};

TEST(NamedPipes, TheReaderGetsWhatARegularFileHolds) {
  const struct {
    const char* order;
    std::string command; // PIPE the pipe, ARGS the case's arguments
  } orders[] = {
      {"reader first", "timeout 20 cat PIPE > got & sleep 0.2; \"$0\" ARGS; s=$?; wait $!; echo \"status $s reader $?\""},
      {"program first", "\"$0\" ARGS & sleep 0.2; timeout 20 cat PIPE > got; r=$?; wait $!; echo \"status $? reader $r\""},
  };
  for (const PipeCase& c : kCases) {
    PipeFolder regular;
    fs::remove(regular.file(c.pipe)); // an extracted member's older copy
    RunResult reference = runUnderBash(c.program, "\"$0\" " + c.arguments + "; echo \"status $?\"", regular.folder());
    const std::string expected = fs::exists(regular.file(c.pipe)) ? readFile(regular.file(c.pipe)) : std::string();
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(c.program) + " " + c.arguments + ", " + order.order);
      PipeFolder piped;
      fs::remove(piped.file(c.pipe));
      ASSERT_EQ(::mkfifo(piped.file(c.pipe).c_str(), 0644), 0);
      std::string command = order.command;
      command.replace(command.find("PIPE"), 4, c.pipe);
      command.replace(command.find("ARGS"), 4, c.arguments);
      RunResult run = runUnderBash(c.program, command, piped.folder());
      EXPECT_EQ(run.output, statusLine(reference) + " reader 0\n");
      EXPECT_TRUE(readFile(piped.file("got")) == expected) << "the reader received other bytes";
    }
  }
}

// A signal after the placement, while the executable is written: the map's
// reader gets end of file, as a regular map stays as it was.
TEST(NamedPipes, ASignalClosesThePipe) {
  const struct {
    const char* order;
    std::string command;
  } orders[] = {
      {"reader first", "timeout 20 cat out.map > got & sleep 0.2; \"$0\" blink.lkr /q /m out.map; s=$?; wait $!; "
                       "echo \"status $s reader $?\""},
      {"program first", "\"$0\" blink.lkr /q /m out.map & sleep 0.2; timeout 20 cat out.map > got; r=$?; "
                        "wait $!; echo \"status $? reader $r\""},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.order);
    PipeFolder piped;
    ASSERT_EQ(::mkfifo(piped.file("out.map").c_str(), 0644), 0);
    RunResult run = runInterruptedUnderBash(order.command, "_ostrel", piped.folder().string(), {1, SIGTERM, false});
    EXPECT_EQ(run.output, "status " + std::to_string(128 + SIGTERM) + " reader 0\n");
    EXPECT_EQ(readFile(piped.file("got")), "");
  }
}

} // namespace

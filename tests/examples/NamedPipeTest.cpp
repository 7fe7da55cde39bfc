// Outputs to named pipes, run from bash as a user runs them, whichever of the
// reader and the program starts first: the reader receives what a regular
// file of that name holds at the end of the same run, and is never left
// waiting, however the run ends. Each pipe is opened when the program comes
// to write it, so that outputs read one after another in the order they are
// written come whole.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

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
    // Runs that end before they write anything: a missing library, a bad
    // command line.
    {"vandry", "/q /x nosuch.lib led.o", "led.o"},
    {"brask", "/q /a inhx99 blink.cof", "blink.hex"},
    {"quelm", "/q blink.cof main.o", "blink.lst"},
    {"_ostrel", "blink.lkr /q /m out.map /x", "out.map"},
    {"ostrel", "missing.lkr /q", "a.lst"},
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

// Outputs that a reader reads one after another, in the order the program
// writes them, each a named pipe, or one named pipe that two outputs lead to:
// the reader receives what the files of a regular run hold, in turn.
TEST(NamedPipes, OutputsReadInTurn) {
  const struct {
    const char* program;
    std::string arguments;
    std::vector<std::string> pipes; // made first, read in this order
    std::string regularArguments;   // the same run into regular files
    std::vector<std::string> files; // of the regular run, what the reader receives
  } cases[] = {
      {"_ostrel", "blink.lkr /q /o o.pipe /m m.pipe", {"o.pipe", "m.pipe"}, "blink.lkr /q /o o.pipe /m m.pipe",
       {"o.pipe", "m.pipe"}},
      {"_ostrel", "blink.lkr /q /o both.pipe /m both.pipe", {"both.pipe"}, "blink.lkr /q /o o.x /m m.x",
       {"o.x", "m.x"}},
      {"quelm", "/q blink.cof", {"blink.lst", "blink.cod"}, "/q blink.cof", {"blink.lst", "blink.cod"}},
      {"brask", "/q /a INHX8S blink.cof", {"blink.hxl", "blink.hxh"}, "/q /a INHX8S blink.cof",
       {"blink.hxl", "blink.hxh"}},
      {"ostrel", "blink.lkr /q /m m.pipe /o out.cof", {"m.pipe", "out.lst", "out.cod", "out.hex"},
       "blink.lkr /q /m m.pipe /o out.cof", {"m.pipe", "out.lst", "out.cod", "out.hex"}},
  };
  const struct {
    const char* order;
    std::string command; // PIPES the pipes in order, ARGS the case's arguments
  } orders[] = {
      {"reader first", "timeout 20 cat PIPES > got & sleep 0.2; \"$0\" ARGS; s=$?; wait $!; echo \"status $s reader $?\""},
      {"program first", "\"$0\" ARGS & sleep 0.2; timeout 20 cat PIPES > got; r=$?; wait $!; echo \"status $? reader $r\""},
  };
  for (const auto& c : cases) {
    PipeFolder regular;
    RunResult reference = runUnderBash(c.program, "\"$0\" " + c.regularArguments, regular.folder());
    ASSERT_EQ(reference.status, 0);
    std::string expected;
    for (const std::string& file : c.files)
      expected += readFile(regular.file(file));
    std::string pipes;
    for (const std::string& pipe : c.pipes)
      pipes += (pipes.empty() ? "" : " ") + pipe;
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(c.program) + " " + c.arguments + ", " + order.order);
      PipeFolder piped;
      for (const std::string& pipe : c.pipes) {
        fs::remove(piped.file(pipe));
        ASSERT_EQ(::mkfifo(piped.file(pipe).c_str(), 0644), 0);
      }
      std::string command = order.command;
      command.replace(command.find("PIPES"), 5, pipes);
      command.replace(command.find("ARGS"), 4, c.arguments);
      RunResult run = runUnderBash(c.program, command, piped.folder());
      EXPECT_EQ(run.output, "status 0 reader 0\n");
      EXPECT_TRUE(readFile(piped.file("got")) == expected) << "the reader received other bytes";
    }
  }
}

// A signal after the placement, while the executable is written: a reader
// that waits on the map gets end of file, as a regular map stays as it was.
// The pipe is opened without waiting for a reader as the signal ends the
// run: a reader that comes only after the program has gone finds no writer,
// as with any program.
TEST(NamedPipes, ASignalClosesThePipe) {
  PipeFolder piped;
  FifoReader reader(piped.folder() / "out.map");
  RunResult run = runInterruptedUnderBash("\"$0\" blink.lkr /q /m out.map; echo \"status $?\"", "_ostrel",
                                          piped.folder().string(), {1, SIGTERM, false});
  EXPECT_EQ(run.output, "status " + std::to_string(128 + SIGTERM) + "\n");
  EXPECT_TRUE(reader.hungUp()) << "no writer came and went";
  EXPECT_EQ(reader.received(), "");
}

// A named pipe given as an input is refused unopened, like every input that
// is no regular file: a writer waiting on its other end goes on waiting, for
// a reader that comes later.
TEST(NamedPipes, AnInputPipeIsNotOpened) {
  const struct {
    const char* program;
    std::string arguments; // PIPE the pipe
    const char* pipe;
  } cases[] = {
      {"_ostrel", "blink.lkr PIPE", "f.o"},        {"_ostrel", "PIPE", "f.lkr"},
      {"_ostrel", "blink.lkr PIPE", "f.lib"},      {"vandry", "/t PIPE", "f.lib"},
      {"vandry", "/c new.lib PIPE", "f.o"},        {"quelm", "PIPE", "f.cof"},
      {"brask", "PIPE", "f.cof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments + " with " + c.pipe);
    PipeFolder folder;
    ASSERT_EQ(::mkfifo(folder.file(c.pipe).c_str(), 0644), 0);
    std::string arguments = c.arguments;
    arguments.replace(arguments.find("PIPE"), 4, c.pipe);
    const std::string pipe = c.pipe;
    RunResult run = runUnderBash(c.program,
                                 "printf waiting > " + pipe + " & sleep 0.2; \"$0\" " + arguments +
                                     " > /dev/null; s=$?; timeout 20 cat " + pipe + "; echo \" status $s\"; wait",
                                 folder.folder());
    EXPECT_EQ(run.output, "waiting status 1\n");
  }
}

} // namespace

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
    // blink's memory with every code page one word long: the placement fails.
    std::string small = readFile(file("blink.lkr"));
    for (const char* page : {"0x5    END=0x7FF", "0x800  END=0xFFF", "0x1000 END=0x17FF", "0x1800 END=0x1FFF"}) {
      const std::string start = std::string(page).substr(0, std::string(page).find(' '));
      small.replace(small.find(page), std::string(page).size(), start + " END=" + start);
    }
    writeFile(file("small.lkr"), small);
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
    // An unknown switch before the input: the outputs are the input's.
    {"quelm", "/q /zz blink.cof", "blink.lst"},
    {"brask", "/q /zz blink.cof", "blink.hex"},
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
// writes them, each a named pipe, or one named pipe that two outputs lead to
// (two of the link shell's programs too): the reader receives what the files
// of a regular run hold, in turn, and nothing for a file that the run does
// not write, whether it fails at the start, in the middle or at the end.
TEST(NamedPipes, OutputsReadInTurn) {
  const struct {
    const char* program;
    std::string arguments;
    std::vector<std::string> pipes; // made first, read in this order
    std::string regularArguments;   // the same run into regular files
    std::vector<std::string> files; // of the regular run, what the reader receives
    std::string setup = "";         // bash, before the piped run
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
      // The placement fails: an error map and no executable.
      {"_ostrel", "small.lkr /q /o o.pipe /m m.pipe", {"o.pipe", "m.pipe"}, "small.lkr /q /o o.pipe /m m.pipe",
       {"o.pipe", "m.pipe"}},
      {"ostrel", "small.lkr /q /o o.pipe /m m.pipe", {"o.pipe", "m.pipe"}, "small.lkr /q /o o.pipe /m m.pipe",
       {"o.pipe", "m.pipe"}},
      {"ostrel", "small.lkr /q /m m.pipe /o out.cof", {"m.pipe", "out.lst", "out.cod", "out.hex"},
       "small.lkr /q /m m.pipe /o out.cof", {"m.pipe", "out.lst", "out.cod", "out.hex"}},
      // An undefined symbol, and a missing object: nothing written, the map
      // named first on the command line.
      {"_ostrel", "main.o undefined.lkr /q /o o.pipe /m m.pipe", {"o.pipe", "m.pipe"},
       "main.o undefined.lkr /q /o o.pipe /m m.pipe", {"o.pipe", "m.pipe"}},
      {"_ostrel", "blink.lkr missing.o /q /m m.pipe /o o.pipe", {"o.pipe", "m.pipe"},
       "blink.lkr missing.o /q /m m.pipe /o o.pipe", {"o.pipe", "m.pipe"}},
      {"quelm", "/q main.o", {"main.lst", "main.cod"}, "/q main.o", {"main.lst", "main.cod"}},
      // The linker's map and quelm's listing in one pipe.
      {"ostrel", "blink.lkr /q /o x.cof /m p", {"p"}, "blink.lkr /q /o x.cof /m m.x", {"m.x", "x.lst"},
       "ln -s p x.lst; "},
      {"ostrel", "small.lkr /q /o x.cof /m p", {"p"}, "small.lkr /q /o x.cof /m m.x", {"m.x", "x.lst"},
       "ln -s p x.lst; "},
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
    RunResult reference =
        runUnderBash(c.program, "\"$0\" " + c.regularArguments + "; echo \"status $?\"", regular.folder());
    std::string expected;
    for (const std::string& file : c.files)
      if (fs::exists(regular.file(file)))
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
      RunResult run = runUnderBash(c.program, c.setup + command, piped.folder());
      EXPECT_EQ(run.output, statusLine(reference) + " reader 0\n");
      EXPECT_TRUE(readFile(piped.file("got")) == expected) << "the reader received other bytes";
    }
  }
}

// A signal after the placement, while the executable is written: a reader
// that waits on the map gets end of file, as a regular map stays as it was.
// The pipe is opened without waiting for a reader as the signal ends the
// run: a reader that comes only after the program has gone finds no writer,
// as with any program. A linker that a signal ends under the link shell
// (one the shell did not receive, which no program can handle) has its pipes
// released by the shell, which then ends as on a signal of its own: the
// later pipes of the run, here without a reader, are not waited for.
TEST(NamedPipes, ASignalClosesThePipe) {
  const struct {
    const char* program;
    std::string arguments;
    Interruption interruption;
    std::string output;
    std::vector<std::string> unread = {}; // pipes that no reader opens
  } cases[] = {
      {"_ostrel", "blink.lkr /q /m out.map", {1, SIGTERM, false}, "status " + std::to_string(128 + SIGTERM) + "\n"},
      {"ostrel", "blink.lkr /q /o e.cof /m out.map", {1, SIGKILL, false}, "Error spawning _ostrel.exe\nstatus 1\n"},
      {"ostrel", "blink.lkr /q /o e.cof /m out.map", {1, SIGKILL, false}, "Error spawning _ostrel.exe\nstatus 1\n",
       {"e.lst", "e.cod", "e.hex"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments + (c.unread.empty() ? "" : ", unread pipes"));
    PipeFolder piped;
    for (const std::string& pipe : c.unread)
      ASSERT_EQ(::mkfifo(piped.file(pipe).c_str(), 0644), 0);
    FifoReader reader(piped.folder() / "out.map");
    RunResult run = runInterruptedUnderBash("\"$0\" " + c.arguments + "; echo \"status $?\"", c.program,
                                            piped.folder().string(), c.interruption);
    EXPECT_EQ(run.output, c.output);
    EXPECT_TRUE(reader.hungUp()) << "no writer came and went";
    EXPECT_EQ(reader.received(), "");
  }
}

// A signal in the first moments of a run, before the program knows its
// outputs (the librarian's /x alone knows them once it has read the
// library): it waits until they are known, and the reader of its pipe, open
// before the program starts, is released as the signal ends the run. The
// same for the link shell whose linker ends before its main, by a signal to
// the shell or on its own: the shell releases what it handed over.
TEST(NamedPipes, ASignalInTheFirstMoments) {
  const std::string killed = "status " + std::to_string(128 + SIGTERM) + "\n";
  const struct {
    const char* program;
    std::string arguments;
    const char* pipe;
    std::string trap = "OSTREL_TEST_TRAP_EARLY=1";
    std::string output = "";
  } cases[] = {
      {"_ostrel", "blink.lkr /q /m m.pipe", "m.pipe"},
      {"ostrel", "blink.lkr /q /o e.cof /m m.pipe", "m.pipe"},
      {"quelm", "/q blink.cof", "blink.lst"},
      {"brask", "/q blink.cof", "blink.hex"},
      {"vandry", "/q /x leds.lib led.o", "led.o"},
      {"vandry", "/q /x leds.lib", "led.o"},
      {"ostrel", "blink.lkr /q /o e.cof /m m.pipe", "m.pipe", "OSTREL_TEST_TRAP_CHILD=signal-parent"},
      {"ostrel", "blink.lkr /q /o e.cof /m m.pipe", "m.pipe", "OSTREL_TEST_TRAP_CHILD=exit", "status 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments + " " + c.trap);
    PipeFolder piped;
    fs::remove(piped.file(c.pipe));
    FifoReader reader(piped.folder() / c.pipe);
    RunResult run = runUnderBash(c.program,
                                 "LD_PRELOAD=\"" + temporaryFileTrapLibrary() + ":$LD_PRELOAD\" " + c.trap + " \"$0\" " +
                                     c.arguments + "; echo \"status $?\"",
                                 piped.folder());
    EXPECT_EQ(run.output, c.output.empty() ? killed : c.output);
    EXPECT_TRUE(reader.hungUp()) << "no writer came and went";
    EXPECT_EQ(reader.received(), "");
  }
}

// As many pipes as outputs: a signal while the librarian waits for the
// reader of its first member releases the readers of all the others.
TEST(NamedPipes, ASignalReleasesEveryReader) {
  PipeFolder piped;
  std::string members;
  for (int i = 0; i < 70; ++i) {
    const std::string name = (i < 10 ? "m0" : "m") + std::to_string(i) + ".o";
    ASSERT_EQ(::mkfifo(piped.file(name).c_str(), 0644), 0);
    members += " " + name;
  }
  // Every reader waits on its pipe before the librarian starts, and the
  // librarian waits for the first reader before the signal; each wait gives
  // up after half a minute, so that a reader missed fails the test rather
  // than hangs it. Builtins only in the loops: they run under load too.
  RunResult run = runUnderBash(
      "vandry",
      "waiting() { local w=; read -r w 2>/dev/null < /proc/$1/wchan; [ \"$w\" = wait_for_partner ]; }; "
      "for m in" + members.substr(6) + "; do (timeout 60 cat $m > /dev/null; echo $? >> readers) & done; "
      "n=0; t=0; until [ $n -eq 69 ] || [ $t -eq 3000 ]; do n=0; t=$((t + 1)); sleep 0.01; "
      "for r in $(pgrep -x cat); do waiting $r && [ /proc/$r/cwd -ef . ] && n=$((n + 1)); done; done; "
      "\"$0\" /q /x nosuch.lib" + members + " & p=$!; "
      "t=0; until waiting $p || [ $t -eq 3000 ]; do t=$((t + 1)); sleep 0.01; done; "
      "kill -TERM $p; wait $p; echo \"status $?\"; wait; sort readers | uniq -c | tr -s ' '",
      piped.folder());
  EXPECT_EQ(run.output, "status " + std::to_string(128 + SIGTERM) + "\n 69 0\n");
}

// Memory that runs out ends the run as a fatal error does: its message and
// summary, status 255, and the reader of its map released; while the
// executable is made for its pipe (its code page filled up to 32M words),
// that pipe is closed before the error map is written to the next.
TEST(NamedPipes, RunningOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
  const struct {
    const char* setup;
    const char* limitAndArguments;
    const char* pipes; // read in turn
  } cases[] = {
      {"truncate -s 3G big.o", "400000; exec \"$0\" blink.lkr big.o /o x.cof /m m.pipe", "m.pipe"},
      {"sed 's/^CODEPAGE NAME=page3 .*/CODEPAGE NAME=page3 START=0x1800 END=0x1FFFFFF FILL=0x3FFF/' blink.lkr > big.lkr",
       "180000; exec \"$0\" big.lkr /o o.pipe /m m.pipe", "o.pipe m.pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limitAndArguments);
    PipeFolder piped;
    for (const char* pipe : {"m.pipe", "o.pipe"})
      ASSERT_EQ(::mkfifo(piped.file(pipe).c_str(), 0644), 0);
    const std::set<std::string> before = filesIn(piped.folder());
    RunResult run = runUnderBash("_ostrel",
                                 std::string(c.setup) + "; timeout 20 cat " + c.pipes + " > got & (ulimit -v " +
                                     c.limitAndArguments + "); s=$?; wait $!; echo \"status $s reader $?\"; rm -f big.* got",
                                 piped.folder());
    EXPECT_EQ(run.output,
              banner(Version::linker()) + "Error - Out of memory.\n" + errorsLine(1) + "status 255 reader 0\n");
    EXPECT_EQ(filesIn(piped.folder()), before) << "a temporary file left?";
  }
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

// Runs that a signal ends, from bash as a user's Ctrl-C, kill or full disk
// quota ends them: each program removes the temporary file it holds, leaves
// the older outputs as they were (but for what it had completed), and ends
// by the signal, so that bash sees it killed (status 128 + the signal).

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "LinkedExample.h"

namespace {

using namespace examples;


// blink's folder with older outputs beside its inputs, each "earlier" and its name.
class EarlierOutputs {
public:
  EarlierOutputs() : cLinked("blink") {
    for (const char* name : {"blink.cof", "blink.map", "blink.cod", "blink.lst", "blink.hex"})
      writeFile(file(name), std::string("earlier ") + name);
  }
  std::string file(const std::string& name) const { return (cLinked.folder() / name).string(); }
  const fs::path& folder() const { return cLinked.folder(); }

  // Every older output as it was, but those in changed, which hold the bytes
  // given; no other file added.
  void expectOutputs(const std::set<std::string>& before, const std::map<std::string, std::string>& changed) const {
    EXPECT_EQ(filesIn(folder()), before) << "a file added or removed (a temporary file left?)";
    for (const char* name : {"blink.cof", "blink.map", "blink.cod", "blink.lst", "blink.hex"}) {
      const std::string bytes = readFile(file(name));
      auto expected = changed.find(name);
      if (expected == changed.end())
        EXPECT_EQ(bytes, std::string("earlier ") + name);
      else
        EXPECT_TRUE(bytes == expected->second) << name << " differs";
    }
  }

private:
  LinkedExample cLinked;
};

std::string killedBy(int signal) { return "status " + std::to_string(128 + signal) + "\n"; }

// Each program stopped where it would put a complete output in place (its
// first or second), then sent a signal: the linker's executable and its full
// map are written in this order, and the error map of the placement only when
// a link fails; quelm's listing before its COD file. The link shell passes the
// signal on to the linker it waits for.
TEST(InterruptedRuns, ASignalLeavesNoTemporaryFileAndTheOlderOutputs) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string listing = readFile(goldenFile("blink", ".lst").string());
  const std::string link = "blink.lkr /q /m blink.map /o blink.cof";
  const struct {
    const char* program;
    std::string arguments;
    Interruption interruption;
    std::map<std::string, std::string> changed;
  } cases[] = {
      {"_ostrel", link, {1, SIGTERM, false}, {}},
      {"_ostrel", link, {2, SIGINT, false}, {{"blink.cof", executable}}},
      {"_ostrel", link, {2, SIGHUP, false}, {{"blink.cof", executable}}},
      {"quelm", "/q blink.cof", {1, SIGQUIT, false}, {{"blink.cof", executable}}},
      {"quelm", "/q blink.cof", {2, SIGTERM, false}, {{"blink.cof", executable}, {"blink.lst", listing}}},
      {"brask", "/q blink.cof", {1, SIGPIPE, false}, {{"blink.cof", executable}}},
      {"vandry", "/q /r leds.lib led.o", {1, SIGXFSZ, false}, {}},
      {"ostrel", link, {1, SIGINT, true}, {}},
      {"ostrel", link, {2, SIGTERM, true}, {{"blink.cof", executable}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments + ", " + strsignal(c.interruption.signal) +
                 " before rename " + std::to_string(c.interruption.stopAtRename));
    EarlierOutputs outputs;
    if (c.changed.count("blink.cof") != 0)
      writeFile(outputs.file("blink.cof"), executable); // the converters' input
    const std::set<std::string> before = filesIn(outputs.folder());
    const std::string leds = readFile(outputs.file("leds.lib"));
    RunResult run = runInterruptedUnderBash("ulimit -c 0; \"$0\" " + c.arguments + "; echo \"status $?\"", c.program,
                                            outputs.folder().string(), c.interruption);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, killedBy(c.interruption.signal));
    outputs.expectOutputs(before, c.changed);
    EXPECT_TRUE(readFile(outputs.file("leds.lib")) == leds) << "the library replaced";
  }
}

// An output that changes while the run goes on, between the start, where it
// is checked, and its open, where it is looked up again: the linker stopped
// as it puts its executable in place, its older map then removed, or
// replaced by a file that the run reads or by its executable. The first is
// written anew; the others are refused as the file they now are, which stays
// as it was.
TEST(InterruptedRuns, AnOutputLookedUpAgainWhenItIsOpened) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::string flash = readFile((examplesDirectory() / "blink" / "flash.o").string());
  const struct {
    const char* linkedTo; // "" for removed
    std::string mapAfter;
  } cases[] = {
      {"", map},
      {"flash.o", flash},
      {"blink.cof", executable}, // the other output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linkedTo);
    EarlierOutputs outputs;
    const int status = std::string(c.linkedTo).empty() ? 0 : 1;
    Interruption interruption{1, SIGCONT, false, [&] {
                                fs::remove(outputs.file("blink.map"));
                                if (status != 0)
                                  fs::create_symlink(c.linkedTo, outputs.file("blink.map"));
                              }};
    RunResult run = runInterruptedUnderBash("\"$0\" blink.lkr /m blink.map /o blink.cof > out.txt; s=$?; "
                                            "sed -n '/^Error -/p' out.txt; rm out.txt; echo \"status $s\"",
                                            "_ostrel", outputs.folder().string(), interruption);
    EXPECT_EQ(run.output, (status == 0 ? "" : "Error - Could not open map file 'blink.map' for writing.\n") +
                              std::string("status ") + std::to_string(status) + "\n");
    EXPECT_TRUE(readFile(outputs.file("blink.cof")) == executable) << "blink.cof differs";
    EXPECT_TRUE(readFile(outputs.file("blink.map")) == c.mapAfter) << "blink.map differs";
  }
}

// An output looked up again that leads now to the file of one of the
// program's own descriptors, an output still to come (here the listing of
// the link shell's run, written through descriptor 3): the linker stopped as
// it puts its executable in place, its map then linked to that file. The map
// is refused, and the file stays as it was.
TEST(InterruptedRuns, AnOutputLookedUpAgainOnAnOwnDescriptorsFile) {
  EarlierOutputs outputs;
  Interruption interruption{1, SIGCONT, false, [&] { fs::create_symlink("kept.txt", outputs.file("m.map")); }};
  RunResult run = runInterruptedUnderBash("echo kept > kept.txt; ln -s /dev/fd/3 y.lst; "
                                          "\"$0\" blink.lkr /m m.map /o y.cof 3<>kept.txt > out.txt; s=$?; "
                                          "sed -n '/^Error -/p' out.txt; rm out.txt; echo \"status $s\"",
                                          "ostrel", outputs.folder().string(), interruption);
  EXPECT_EQ(run.output, "Error - Could not open map file 'm.map' for writing.\nstatus 1\n");
  EXPECT_EQ(readFile(outputs.file("kept.txt")), "kept\n");
}

// A signal while standard output is full and its reader reads nothing:
// nothing the program prints waits with the signals held back, so the
// signal ends the program there, the banner's write too; the librarian's
// /x alone holds them while it reads the library.
TEST(InterruptedRuns, ASignalWhileStandardOutputWaits) {
  for (const auto& c : {std::make_pair("_ostrel", "blink.lkr /o x.cof"), std::make_pair("vandry", "/x leds.lib")}) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    EarlierOutputs outputs;
    RunResult run = runUnderBash(
        c.first,
        // The pipe filled whatever its size: dd writes until it would wait.
        std::string("mkfifo full; exec 3<>full; dd if=/dev/zero of=full oflag=nonblock bs=4096 2>/dev/null; ") +
            "\"$0\" " + c.second + " >&3 & p=$!; "
            "t=0; w=; until [[ $w == *pipe_write ]] || [ $t -eq 3000 ]; do t=$((t + 1)); sleep 0.01; "
            "read -r w 2>/dev/null < /proc/$p/wchan; done; kill -TERM $p; "
            "t=0; while kill -0 $p 2>/dev/null && [ $t -lt 1000 ]; do t=$((t + 1)); sleep 0.01; done; "
            "kill -0 $p 2>/dev/null && { echo \"still running\"; kill -KILL $p; }; wait $p; echo \"status $?\"; "
            "exec 3>&-; rm full",
        outputs.folder());
    EXPECT_EQ(run.output, killedBy(SIGTERM));
  }
}

// A file size limit that the first write to an output exceeds: the program
// gets SIGXFSZ there and ends by it, its temporary file removed.
TEST(InterruptedRuns, AFileSizeLimitLeavesNoTemporaryFile) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const struct {
    const char* program;
    std::string arguments;
    bool readsTheExecutable;
    std::string output;
  } cases[] = {
      {"_ostrel", "blink.lkr /q /m blink.map /o blink.cof", false, killedBy(SIGXFSZ)},
      // The shell reports a child killed by a signal as a failed start.
      {"ostrel", "blink.lkr /q /m blink.map /o blink.cof", false, "Error spawning _ostrel.exe\nstatus 1\n"},
      {"quelm", "/q blink.cof", true, killedBy(SIGXFSZ)},
      {"brask", "/q blink.cof", true, killedBy(SIGXFSZ)},
      {"vandry", "/q /r leds.lib led.o", false, killedBy(SIGXFSZ)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    EarlierOutputs outputs;
    std::map<std::string, std::string> changed;
    if (c.readsTheExecutable) {
      writeFile(outputs.file("blink.cof"), executable);
      changed["blink.cof"] = executable;
    }
    const std::set<std::string> before = filesIn(outputs.folder());
    const std::string leds = readFile(outputs.file("leds.lib"));
    RunResult run = runProgram("/bin/bash",
                               {"-c", "ulimit -c 0; ulimit -f 0; \"$0\" " + c.arguments + "; echo \"status $?\"",
                                binDirectory() + "/" + c.program},
                               outputs.folder().string());
    EXPECT_EQ(run.output, c.output);
    outputs.expectOutputs(before, changed);
    EXPECT_TRUE(readFile(outputs.file("leds.lib")) == leds) << "the library replaced";
  }
}

// Signals in the small windows of a run: one that comes while a temporary
// file is made, its name taken by a file that is not the run's, which stays;
// one that comes as the link shell reaps its child, which is never passed on
// to the child's number once the child is gone.
TEST(InterruptedRuns, SignalsInTheSmallWindows) {
  const struct {
    const char* program;
    std::string trap; // the environment of the trap library
    std::string arguments;
    std::string noted; // what the trap noted, "" for nothing
  } cases[] = {
      {"_ostrel", "OSTREL_TEST_TRAP_NAME=blink.map OSTREL_TEST_TRAP_TAKEN=1", "blink.lkr /q /m blink.map /o blink.cof",
       "foreign"},
      {"ostrel", "OSTREL_TEST_TRAP_REAPED=1", "blink.lkr /q /m blink.map /o blink.cof", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.trap);
    EarlierOutputs outputs;
    const std::set<std::string> before = filesIn(outputs.folder());
    TempDir notes;
    const std::string note = notes.file("note");
    RunResult run = runUnderBash(c.program,
                                 "LD_PRELOAD=\"" + temporaryFileTrapLibrary() + ":$LD_PRELOAD\" OSTREL_TEST_TRAP_NOTE=" +
                                     note + " " + c.trap + " \"$0\" " + c.arguments + "; echo \"status $?\"",
                                 outputs.folder());
    EXPECT_EQ(run.output, killedBy(SIGTERM));
    const std::string noted = readFile(note);
    if (c.noted.empty()) {
      EXPECT_EQ(noted, "");
    } else {
      // The file that took the temporary name is still there, as it was.
      const fs::path taken = outputs.folder() / noted.substr(0, noted.find('\n'));
      EXPECT_EQ(readFile(taken.string()), c.noted);
      fs::remove(taken);
    }
    EXPECT_EQ(filesIn(outputs.folder()), before) << "a temporary file left?";
  }
}

} // namespace

// The programs as a user runs them from bash: outputs sent to standard output
// under every redirection, to named pipes and sockets, and command lines whose
// switch values begin with '/'. "$0" is the program of the build; the pipeline
// fails where the program fails.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LinkedExample.h"

namespace {

using namespace examples;

// Standard output, whether a pipe, a new file ('>') or a file that is added
// to ('>>'), receives the same bytes, in the order the program wrote them:
// its banner, each output sent there, its summary.
TEST(Redirections, StandardOutputReceivesWhatAPipeReceives) {
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string linker = banner(Version::linker());
  const std::string converters = summary(Version::coff2cod(), 0) + summary(Version::coff2hex(), 0);
  const std::map<std::string, std::string> converted = {
      {"a.out", executable}, {"a.cod", kNotCompared}, {"a.lst", kNotCompared}, {"a.hex", kNotCompared}};
  const struct {
    const char* program;
    std::string arguments;
    std::string received;
    std::map<std::string, std::string> added; // beside what the redirection makes
  } cases[] = {
      {"_ostrel", "/q /m /dev/stdout", map, {{"a.out", executable}}},
      {"_ostrel", "/m /dev/stdout", linker + map + errorsLine(0), {{"a.out", executable}}},
      {"_ostrel", "/q /o /dev/stdout", executable, {}},
      {"_ostrel", "/o /dev/stdout", linker + executable + errorsLine(0), {}},
      {"_ostrel", "/q /o /dev/stdout /m /dev/stdout", executable + map, {}},
      {"_ostrel", "/o /dev/stdout /m /proc/self/fd/1", linker + executable + map + errorsLine(0), {}},
      {"ostrel", "/q /m /dev/stdout", map, converted},
      {"ostrel", "/m /dev/stdout", linker + map + errorsLine(0) + converters, converted},
  };
  const struct {
    const char* form;
    std::string command; // ARGS stands for the case's arguments
    std::string before;  // what out.txt held
  } forms[] = {
      {"a pipe", "\"$0\" blink.lkr ARGS | cat > out.txt", ""},
      {"a new file", "\"$0\" blink.lkr ARGS > out.txt", ""},
      {"a file added to", "\"$0\" blink.lkr ARGS >> out.txt", "an earlier line\n"},
  };
  for (const auto& c : cases)
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(c.program) + " " + c.arguments + " into " + form.form);
      LinkedExample linked("blink");
      if (!form.before.empty())
        writeFile((linked.folder() / "out.txt").string(), form.before);
      const std::set<std::string> before = filesIn(linked.folder());
      std::string command = form.command;
      command.replace(command.find("ARGS"), 4, c.arguments);
      RunResult run = runUnderBash(c.program, command, linked.folder());
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.output, "");
      EXPECT_TRUE(readFile((linked.folder() / "out.txt").string()) == form.before + c.received)
          << "out.txt differs";
      std::map<std::string, std::string> added = addedFiles(linked.folder(), before);
      added.erase("out.txt");
      expectAdded(added, c.added);
    }
}

// Other descriptors of the program's: one that bash opened for it (3>), one
// open for reading only (1<), which cannot take an output and is left alone.
TEST(Redirections, OwnDescriptorsOtherThanStandardOutput) {
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const struct {
    std::string command;
    int status;
    std::string output;
    std::map<std::string, std::string> added;
  } cases[] = {
      {"\"$0\" blink.lkr /m /dev/fd/3 3> map.txt", 0, summary(Version::linker(), 0),
       {{"a.out", executable}, {"map.txt", map}}},
      {"\"$0\" blink.lkr /q /o /proc/self/fd/3 /m /dev/fd/3 3> both.bin", 0, "", {{"both.bin", executable + map}}},
      // Two descriptors on one file write in turn where they share one open
      // or the later appends.
      {"\"$0\" blink.lkr /q /o /dev/fd/3 /m /dev/fd/4 3> both.bin 4>&3", 0, "", {{"both.bin", executable + map}}},
      {"\"$0\" blink.lkr /q /o /dev/fd/3 /m /dev/fd/4 3> both.bin 4>> both.bin", 0, "",
       {{"both.bin", executable + map}}},
      {"\"$0\" blink.lkr /q /o /dev/fd/3 /m /dev/fd/4 3>> both.bin 4>> both.bin", 0, "",
       {{"both.bin", executable + map}}},
      {"\"$0\" blink.lkr /q /m /dev/stdout 1< ro.map", 1, "", {{"a.out", executable}}},
      {"\"$0\" blink.lkr /q /o /dev/stdout 1< ro.map", 1, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    writeFile((linked.folder() / "ro.map").string(), "read only\n");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runUnderBash("_ostrel", c.command, linked.folder());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(readFile((linked.folder() / "ro.map").string()), "read only\n");
    expectAdded(addedFiles(linked.folder(), before), c.added);
  }
}

// A parent that hands standard output over as a non-blocking open file and
// reads it only a second later: the program waits for room, and every byte
// arrives in order, though the executable is larger than a pipe holds.
TEST(Redirections, ANonBlockingPipeReadLate) {
  LinkedExample linked("blink");
  std::string commands = readFile(linked.path(".lkr"));
  const std::string lastPage = "START=0x1800 END=0x1FFF";
  commands.replace(commands.find(lastPage), lastPage.size(), "START=0x1800 END=0x3FFFF FILL=0x3FFF");
  writeFile((linked.folder() / "large.lkr").string(), commands);
  RunResult files = runProgramAtFixedTime("_ostrel", {"large.lkr", "/q", "/o", "large.cof", "/m", "large.map"},
                                          linked.folder().string());
  ASSERT_EQ(files.status, 0);
  const std::string executable = readFile((linked.folder() / "large.cof").string());
  const std::string map = readFile((linked.folder() / "large.map").string());
  ASSERT_GT(executable.size(), 65536u);
  const struct {
    std::vector<std::string> arguments;
    std::string received;
  } cases[] = {
      {{"large.lkr", "/q", "/o", "/dev/stdout"}, executable},
      {{"large.lkr", "/o", "/dev/stdout", "/m", "/dev/stdout"}, banner(Version::linker()) + executable + map + errorsLine(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunResult run = runProgramWithLateReader("_ostrel", c.arguments, linked.folder().string(), 1000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.size(), c.received.size());
    EXPECT_TRUE(run.output == c.received) << "standard output differs";
  }
}

// Standard output is part of the result: a write error there is reported on
// standard error and fails the run, found at the latest when the program
// flushes it before it ends. A program that prints nothing (/q) has nothing
// to lose. A reader that has gone before the program writes ends it by
// SIGPIPE: here a named pipe whose only reader is closed first, so that the
// program always writes after its reader has gone.
TEST(Redirections, AWriteErrorOnStandardOutputFailsTheRun) {
  const std::string lost = "Error - Could not write standard output.\n";
  const struct {
    const char* program;
    std::string command;
    std::string output;
    std::string errors;
  } cases[] = {
      {"_ostrel", "\"$0\" blink.lkr /o b.cof > /dev/full", "status 1\n", lost},
      {"_ostrel", "\"$0\" blink.lkr /q /o b.cof > /dev/full", "status 0\n", ""},
      {"_ostrel", "\"$0\" blink.lkr /o b.cof >&-", "status 1\n", lost},
      {"_ostrel", "mkfifo gone; exec 4<>gone 5>gone 4<&-; \"$0\" blink.lkr /o b.cof >&5", "status 141\n", ""},
      {"ostrel", "\"$0\" blink.lkr /o b.cof > /dev/full", "status 1\n", lost},
      {"quelm", "\"$0\" b.cof > /dev/full", "status 1\n", lost},
      {"brask", "\"$0\" b.cof > /dev/full", "status 1\n", lost},
      {"vandry", "\"$0\" /t leds.lib > /dev/full", "status 1\n", lost},
      {"vandry", "\"$0\" > /dev/full", "status 255\n", lost}, // the help screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    writeFile((linked.folder() / "b.cof").string(), readFile(goldenFile("blink", ".cof").string()));
    RunResult run = runUnderBash(c.program, "{ " + c.command + "; } 2> errors.txt; echo \"status $?\"",
                                 linked.folder());
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(readFile((linked.folder() / "errors.txt").string()), c.errors);
  }
}

// Standard error, like standard output, waits for a stream that cannot take
// more at once: here a non-blocking pipe that is full when the program starts
// and is read only a little later. Nothing the program says there is lost.
TEST(Redirections, StandardErrorWaitsForAFullPipe) {
  const struct {
    const char* program;
    std::string command;
    int status;
    std::string errors;
  } cases[] = {
      {"ostrel", "\"$0\" blink.lkr /q /o /dev/null", 1,
       "No COD, listing or HEX files: they are made from an executable file, and '/dev/null' is not one "
       "(_ostrel alone links to a stream).\n"},
      {"_ostrel", "\"$0\" blink.lkr /o b.cof > /dev/full", 1, "Error - Could not write standard output.\n"},
      {"ostrel", "\"$0\" blink.lkr /o out.cof /m out.cod", 1,
       "Error - Could not write Cod file 'out.cod': it is also the map file 'out.cod'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    std::string errors;
    RunResult run = runUnderBashWithFullStandardError(c.program, c.command, linked.folder().string(), 300, errors);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(errors, c.errors);
  }
}

// A socket on standard output takes the map as a pipe does.
TEST(Redirections, SocketOnStandardOutput) {
  LinkedExample linked("blink");
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  RunResult run = runUnderBash("_ostrel", "exec \"$0\" blink.lkr /q /m /dev/stdout >&" + std::to_string(ends[1]),
                               linked.folder());
  ::close(ends[1]);
  std::string received;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
    received.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(received == readFile(goldenFile("blink", ".map").string())) << "the map as received:\n" << received;
}

// Links of blink in a shell whose pipes and redirections take the map or the
// executable from the program's standard output or from a named pipe: each
// gets exactly the file that a regular file would hold, written once, and no
// file appears beside it. "$0" is the program, quiet so that nothing else
// reaches standard output; the pipeline fails where the program fails.
TEST(Redirections, OutputsThroughStandardOutputAndPipes) {
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string any = "(not compared)";
  const struct {
    const char* program;
    std::string command;
    std::string output;
    std::map<std::string, std::string> added; // every file the command adds, with its bytes
  } cases[] = {
      {"_ostrel", "\"$0\" blink.lkr /q /m /dev/stdout | cat", map, {{"a.out", executable}}},
      {"_ostrel", "\"$0\" blink.lkr /q /m /dev/stdout > map.txt", "", {{"a.out", executable}, {"map.txt", map}}},
      {"_ostrel", "\"$0\" blink.lkr /q /m /dev/fd/3 3>&1 >/dev/null | cat", map, {{"a.out", executable}}},
      {"_ostrel", "\"$0\" blink.lkr /q /o /dev/stdout | wc -c", std::to_string(executable.size()) + "\n", {}},
      {"_ostrel", "\"$0\" blink.lkr /q /o /dev/stdout > out.cof", "", {{"out.cof", executable}}},
      {"ostrel", "\"$0\" blink.lkr /q /m /dev/stdout | cat", map,
       {{"a.out", executable}, {"a.cod", any}, {"a.lst", any}, {"a.hex", any}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runProgramAtFixedTime(
        "/bin/bash", {"-o", "pipefail", "-c", c.command, binDirectory() + "/" + c.program}, linked.folder().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output == c.output) << "standard output differs";
    std::set<std::string> added;
    for (const std::string& name : filesIn(linked.folder()))
      if (before.count(name) == 0)
        added.insert(name);
    std::set<std::string> expected;
    for (const auto& file : c.added) {
      expected.insert(file.first);
      if (file.second != any) {
        EXPECT_TRUE(readFile((linked.folder() / file.first).string()) == file.second) << file.first << " differs";
      }
    }
    EXPECT_EQ(added, expected);
  }
}

// The link shell takes the value of every switch that has one as the linker
// does, whatever it begins with: /l /opt is a search directory, not /o pt.
TEST(Redirections, ShellTakesSwitchValuesAsTheLinkerDoes) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string hex = readFile(goldenFile("blink", ".hex").string());
  const auto outputs = [&](const std::string& executableName, const std::string& base) {
    return std::map<std::string, std::string>{{executableName, executable},
                                              {base + ".cod", kNotCompared},
                                              {base + ".lst", kNotCompared},
                                              {base + ".hex", hex}};
  };
  const struct {
    std::string arguments;
    std::map<std::string, std::string> added;
  } cases[] = {
      {"/o out.cof /l /opt", outputs("out.cof", "out")},
      {"/o out.cof /l /data", outputs("out.cof", "out")},
      {"/k /var /l /afs/fw", outputs("a.out", "a")},
      {"/l /nfs/fw /m /dev/null", outputs("a.out", "a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    LinkedExample linked("blink");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runUnderBash("ostrel", "\"$0\" blink.lkr " + c.arguments, linked.folder());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, cleanChain());
    expectAdded(addedFiles(linked.folder(), before), c.added);
  }
}

// The shell passes /q on to the converters exactly when the linker is quiet,
// and waits for its children though it was started with SIGCHLD ignored.
TEST(Redirections, ShellQuietAsTheLinkerAndWithSigchldIgnored) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::map<std::string, std::string> converted = {
      {"out.cof", executable}, {"out.cod", kNotCompared}, {"out.lst", kNotCompared}, {"out.hex", kNotCompared}};
  auto with = [&](const std::string& name, const std::string& bytes) {
    std::map<std::string, std::string> files = converted;
    files[name] = bytes;
    return files;
  };
  const struct {
    std::string command;
    std::string output;
    std::map<std::string, std::string> added;
  } cases[] = {
      {"\"$0\" blink.lkr /o out.cof /m -q", "", with("-q", map)},
      {"\"$0\" blink.lkr /o out.cof /l -q", "", converted},
      {"\"$0\" blink.lkr /o out.cof /k -Q", "", converted},
      {"trap '' CHLD; \"$0\" blink.lkr /o out.cof", cleanChain(), converted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runUnderBash("ostrel", c.command, linked.folder());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.output);
    expectAdded(addedFiles(linked.folder(), before), c.added);
  }
}

// The converters read the executable from a file and name their outputs
// after it: with the executable on a stream the shell links, starts neither,
// says why on standard error and fails. No file is named after the stream,
// and with /q the executable is all that standard output receives.
TEST(Redirections, ShellWithTheExecutableOnAStream) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const auto refusal = [](const std::string& name) {
    return "No COD, listing or HEX files: they are made from an executable file, and '" + name +
           "' is not one (_ostrel alone links to a stream).\n";
  };
  const struct {
    std::string command;
    std::string output;
    std::map<std::string, std::string> added;
  } cases[] = {
      {"\"$0\" blink.lkr /q /o /dev/stdout > out.cof 2> note.txt", "",
       {{"out.cof", executable}, {"note.txt", refusal("/dev/stdout")}}},
      {"\"$0\" blink.lkr /q /o /dev/stdout 2> note.txt | cat > out.cof", "",
       {{"out.cof", executable}, {"note.txt", refusal("/dev/stdout")}}},
      {"\"$0\" blink.lkr /q /o /dev/null 2>&1", refusal("/dev/null"), {}},
      {"\"$0\" blink.lkr /q /o out.fifo 2> note.txt", "", {{"note.txt", refusal("out.fifo")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    FifoReader reader(linked.folder() / "out.fifo");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runUnderBash("ostrel", c.command, linked.folder());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    expectAdded(addedFiles(linked.folder(), before), c.added);
    const std::string received = reader.received();
    EXPECT_TRUE(received == (c.command.find("out.fifo") != std::string::npos ? executable : "")) << "out.fifo";
  }
  for (const char* extension : {".cod", ".lst", ".hex"})
    EXPECT_FALSE(fs::exists(std::string("/dev/stdout") + extension)) << extension;
}

} // namespace

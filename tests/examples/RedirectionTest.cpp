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

const std::string kNotCompared = "(not compared)";

std::string banner(const char* program) { return std::string(program) + "\n" + Version::notice() + "\n"; }
std::string errorsLine(int errors) { return "Errors    : " + std::to_string(errors) + "\n\n"; }

RunResult runUnderBash(const std::string& program, const std::string& command, const fs::path& folder) {
  return runProgramAtFixedTime("/bin/bash", {"-o", "pipefail", "-c", command, binDirectory() + "/" + program},
                               folder.string());
}

// The files that a run added to the folder, with their bytes.
std::map<std::string, std::string> addedFiles(const fs::path& folder, const std::set<std::string>& before) {
  std::map<std::string, std::string> added;
  for (const std::string& name : filesIn(folder))
    if (before.count(name) == 0)
      added[name] = readFile((folder / name).string());
  return added;
}

void expectAdded(const std::map<std::string, std::string>& added, const std::map<std::string, std::string>& expected) {
  std::set<std::string> names, expectedNames;
  for (const auto& file : added)
    names.insert(file.first);
  for (const auto& file : expected) {
    expectedNames.insert(file.first);
    if (file.second != kNotCompared && added.count(file.first) != 0) {
      EXPECT_TRUE(added.at(file.first) == file.second) << file.first << " differs";
    }
  }
  EXPECT_EQ(names, expectedNames);
}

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

// A named pipe's reader, opened before the run (a pipe without a reader is
// refused, not waited for); what the run sent it.
class FifoReader {
public:
  explicit FifoReader(const fs::path& fifo) {
    EXPECT_EQ(::mkfifo(fifo.string().c_str(), 0644), 0);
    cReader = ::open(fifo.string().c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(cReader, 0);
  }
  ~FifoReader() { ::close(cReader); }
  std::string received() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(cReader, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

private:
  int cReader = -1;
};

// A named pipe that is read gets the map once, the full one.
TEST(Redirections, NamedPipeGetsTheMapOnce) {
  LinkedExample linked("blink");
  FifoReader reader(linked.folder() / "map.fifo");
  RunResult run = runProgramAtFixedTime("_ostrel", {"blink.lkr", "/q", "/m", "map.fifo"}, linked.folder().string());
  EXPECT_EQ(run.status, 0);
  const std::string received = reader.received();
  EXPECT_TRUE(received == readFile(goldenFile("blink", ".map").string())) << "the map as received:\n" << received;
}

// A link that fails after the placement sends the reader of a named pipe the
// error map of the placement, once, at its end: what a regular file holds
// after the same link. The reader never waits for a map that does not come.
TEST(Redirections, NamedPipeGetsTheErrorMapOfALateFailure) {
  LinkedExample linked("blink");
  FifoReader reader(linked.folder() / "map.fifo");
  RunResult run = runUnderBash("_ostrel",
                               "\"$0\" blink.lkr /q /m map.fifo /o missing/blink.cof; first=$?; "
                               "\"$0\" blink.lkr /q /m file.map /o missing/blink.cof; echo \"$first $?\"",
                               linked.folder());
  EXPECT_EQ(run.output, "1 1\n");
  const std::string received = reader.received();
  EXPECT_NE(received.find("Linker Error Map File"), std::string::npos) << received;
  EXPECT_TRUE(received == readFile((linked.folder() / "file.map").string())) << received;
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

// The shell runs from a copy beside stand-in children: small scripts that
// print their name, record their argument vector and working directory, and
// then exit with a chosen status or kill themselves.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

const char* const children[] = {"_ostrel", "quelm", "brask"};

// A fresh directory with the shell and its three stand-ins, all ending with 0,
// and an empty working directory beside it.
class ShellRig {
public:
  ShellRig() {
    // A blank in the directory name shows that no path is ever split at blanks.
    cPrograms = cRoot.file("program dir");
    cWork = cRoot.file("work");
    fs::create_directory(cPrograms);
    fs::create_directory(cWork);
    fs::copy_file(binDirectory() + "/ostrel", shell());
    fs::permissions(shell(), fs::perms(0755));
    for (const char* child : children)
      setChild(child, "exit 0");
  }

  std::string shell() const { return cPrograms + "/ostrel"; }
  std::string program(const std::string& name) const { return cPrograms + "/" + name; }

  // behaviour: a shell command that ends the stand-in ("exit 3", "kill -KILL $$"),
  // "missing" (no such file) or "not executable".
  void setChild(const std::string& name, const std::string& behaviour) {
    std::string path = program(name);
    fs::remove(path);
    if (behaviour == "missing")
      return;
    writeFile(path, "#!/bin/sh\n"
                    "echo " + name + "\n"
                    "here=$(dirname \"$0\")\n"
                    "printf '%s\\0' \"$0\" \"$@\" > \"$here/" + name + ".argv\"\n"
                    "pwd > \"$here/" + name + ".cwd\"\n" +
                    (behaviour == "not executable" ? "exit 0" : behaviour) + "\n");
    fs::permissions(path, behaviour == "not executable" ? fs::perms(0644) : fs::perms(0755));
  }

  RunResult run(const Arguments& arguments) { return runProgram(shell(), arguments, cWork); }

  bool started(const std::string& name) const { return fs::exists(program(name) + ".argv"); }

  // The arguments the child received behind its program name.
  Arguments received(const std::string& name) const {
    Arguments vector = receivedVector(name);
    if (vector.empty())
      return vector;
    EXPECT_EQ(vector.front(), program(name)) << "started by its full path beside the shell";
    return Arguments(vector.begin() + 1, vector.end());
  }

  std::string workingDirectory(const std::string& name) const {
    std::string text = readFile(program(name) + ".cwd");
    return text.substr(0, text.find('\n'));
  }

  TempDir cRoot;
  std::string cPrograms;
  std::string cWork;

private:
  Arguments receivedVector(const std::string& name) const {
    if (!started(name)) {
      ADD_FAILURE() << name << " was not started";
      return Arguments();
    }
    std::string bytes = readFile(program(name) + ".argv");
    Arguments vector;
    std::string::size_type begin = 0;
    for (std::string::size_type end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
      vector.push_back(bytes.substr(begin, end - begin));
    return vector;
  }
};

TEST(LinkShell, LinkerReceivesEveryArgumentUnchanged) {
  const Arguments cases[] = {
      {},
      {"main.o", "lib/util.lib", "k14.lkr", "/m", "out.map", "/l", "libs", "-x"},
      {"/?"},
      {"name with blanks.o", "say \"hi\".o", "ends in\\", "", "'single'", "tab\there", "new\nline",
       "\"", "/o", "out file.cof", "/a", "INHX32", "/n60", "/d", "/q", "/v"},
  };
  for (const Arguments& arguments : cases) {
    ShellRig rig;
    RunResult result = rig.run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "_ostrel\nquelm\nbrask\n") << "the shell prints nothing of its own";
    EXPECT_EQ(rig.received("_ostrel"), arguments);
    for (const char* child : children)
      EXPECT_EQ(rig.workingDirectory(child), fs::canonical(rig.cWork).string()) << child;
  }
}

struct TailCase {
  Arguments shellArguments;
  Arguments quelm;
  Arguments brask;
};

TEST(LinkShell, ConvertersReceiveTheirSwitchesAndTheExecutable) {
  const TailCase cases[] = {
      {{}, {"a.out"}, {"a.out"}},
      {{"main.o", "k14.lkr", "/m", "out.map", "/l", "libs", "/k", "lkr", "/s", "/x"}, {"a.out"}, {"a.out"}},
      {{"/v", "/q", "/d", "/n", "60"}, {"/v", "/q", "/d", "/n", "60", "a.out"}, {"/v", "/q", "a.out"}},
      {{"/v", "/q", "/d", "/n", "60", "/a", "INHX32"},
       {"/v", "/q", "/d", "/n", "60", "a.out"},
       {"/v", "/q", "/a", "INHX32", "a.out"}},
      // Any order and case of the shell's switches gives the same tails.
      {{"/AINHX8S", "/n60", "-D", "main.o", "/Q", "-V"},
       {"/v", "/q", "/d", "/n", "60", "a.out"},
       {"/v", "/q", "/a", "INHX8S", "a.out"}},
      {{"/ofile.out"}, {"file.out"}, {"file.out"}},
      {{"/o", "file.out"}, {"file.out"}, {"file.out"}},
      {{"-O", "file.out"}, {"file.out"}, {"file.out"}},
      {{"/o", "first.cof", "/o", "second.cof"}, {"second.cof"}, {"second.cof"}},
      {{"/a", "INHX8M", "/a", "INHX32", "/n", "50", "/n", "60"},
       {"/n", "60", "a.out"},
       {"/a", "INHX32", "a.out"}},
      // A value is not scanned as a switch.
      {{"/o", "/d"}, {"/d"}, {"/d"}},
      {{"/n", "/v"}, {"/n", "/v", "a.out"}, {"a.out"}},
      // Only the second character counts.
      {{"/verbose", "/dummy", "/output.cof"}, {"/v", "/d", "utput.cof"}, {"/v", "utput.cof"}},
      {{"/a", "inhx32"}, {"a.out"}, {"/a", "inhx32", "a.out"}},
      {{"", "/", "-"}, {"a.out"}, {"a.out"}},
      {{"/q", "-q", "/Q"}, {"/q", "a.out"}, {"/q", "a.out"}},
      // Quiet as the linker is quiet: an argument that is exactly the switch,
      // a switch's value included.
      {{"/m", "-q"}, {"/q", "a.out"}, {"/q", "a.out"}},
      {{"/l", "-q", "/v"}, {"/v", "/q", "a.out"}, {"/v", "/q", "a.out"}},
      {{"/k", "-Q", "/o", "out.cof"}, {"/q", "out.cof"}, {"/q", "out.cof"}},
      {{"/o", "/q"}, {"/q", "/q"}, {"/q", "/q"}},
      {{"/m/q", "/l-q"}, {"a.out"}, {"a.out"}},
      // A value switch as the last argument has an empty value.
      {{"/a"}, {"a.out"}, {"/a", "", "a.out"}},
      {{"/n"}, {"/n", "", "a.out"}, {"a.out"}},
      {{"/o"}, {""}, {""}},
      // The values of the linker's own switches are taken as the linker
      // takes them, whatever they begin with.
      {{"/m", "/dfile.map"}, {"a.out"}, {"a.out"}},
      {{"/o", "out.cof", "/l", "/opt"}, {"out.cof"}, {"out.cof"}},
      {{"/l", "/data", "/k", "/var"}, {"a.out"}, {"a.out"}},
      {{"/l", "/afs/fw", "/K", "/nfs/fw"}, {"a.out"}, {"a.out"}},
      {{"/m/d", "/l/v", "-k/q"}, {"a.out"}, {"a.out"}},
      // An absolute name with a further '/' behind a letter without a value is
      // a file, as the linker takes it; without one, a switch.
      {{"/dev/null", "main.o"}, {"a.out"}, {"a.out"}},
      {{"/dev", "main.o"}, {"/d", "a.out"}, {"a.out"}},
      {{"/o", "my \"linked\" file.cof"}, {"my \"linked\" file.cof"}, {"my \"linked\" file.cof"}},
      {{"/oout dir\\"}, {"out dir\\"}, {"out dir\\"}},
  };
  for (const TailCase& tail : cases) {
    SCOPED_TRACE(::testing::PrintToString(tail.shellArguments));
    ShellRig rig;
    RunResult result = rig.run(tail.shellArguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(rig.received("quelm"), tail.quelm);
    EXPECT_EQ(rig.received("brask"), tail.brask);
  }
}

struct SequenceCase {
  Arguments shellArguments;
  std::string linker, quelm, brask; // behaviour of each stand-in
  int status;
  std::string output;
};

TEST(LinkShell, StopsAtTheFirstFailingChildWithItsStatus) {
  const std::string killed = "kill -KILL $$";
  const SequenceCase cases[] = {
      {{}, "exit 0", "exit 0", "exit 0", 0, "_ostrel\nquelm\nbrask\n"},
      {{}, "exit 1", "exit 0", "exit 0", 1, "_ostrel\n"},
      {{}, "exit 3", "exit 0", "exit 0", 3, "_ostrel\n"},
      {{}, "exit 0", "exit 1", "exit 0", 1, "_ostrel\nquelm\n"},
      {{}, "exit 0", "exit 2", "exit 0", 2, "_ostrel\nquelm\n"},
      {{}, "exit 0", "exit 0", "exit 1", 1, "_ostrel\nquelm\nbrask\n"},
      {{}, "exit 0", "exit 0", "exit 7", 7, "_ostrel\nquelm\nbrask\n"},
      // A child's exit(-1) reads as a failed start.
      {{}, "exit 255", "exit 0", "exit 0", 1, "_ostrel\nError spawning _ostrel.exe\n"},
      {{}, "exit 0", "exit 255", "exit 0", 1, "_ostrel\nquelm\nError spawning quelm.exe\n"},
      {{}, "exit 0", "exit 0", "exit 255", 1, "_ostrel\nquelm\nbrask\nError spawning brask.exe\n"},
      {{"/q"}, "exit 255", "exit 0", "exit 0", 1, "_ostrel\nError spawning _ostrel.exe\n"},
      // A child killed by a signal is a failure too.
      {{}, killed, "exit 0", "exit 0", 1, "_ostrel\nError spawning _ostrel.exe\n"},
      {{}, "exit 0", killed, "exit 0", 1, "_ostrel\nquelm\nError spawning quelm.exe\n"},
      {{}, "exit 0", "exit 0", killed, 1, "_ostrel\nquelm\nbrask\nError spawning brask.exe\n"},
      // Children that cannot be started.
      {{}, "missing", "exit 0", "exit 0", 1, "Error spawning _ostrel.exe\n"},
      {{}, "exit 0", "missing", "exit 0", 1, "_ostrel\nError spawning quelm.exe\n"},
      {{}, "exit 0", "exit 0", "missing", 1, "_ostrel\nquelm\nError spawning brask.exe\n"},
      {{}, "not executable", "exit 0", "exit 0", 1, "Error spawning _ostrel.exe\n"},
      {{}, "exit 0", "not executable", "exit 0", 1, "_ostrel\nError spawning quelm.exe\n"},
  };
  for (const SequenceCase& sequence : cases) {
    SCOPED_TRACE(sequence.linker + " / " + sequence.quelm + " / " + sequence.brask);
    ShellRig rig;
    rig.setChild("_ostrel", sequence.linker);
    rig.setChild("quelm", sequence.quelm);
    rig.setChild("brask", sequence.brask);
    RunResult result = rig.run(sequence.shellArguments);
    EXPECT_EQ(result.status, sequence.status);
    EXPECT_EQ(result.output, sequence.output);
    // Every child after the one that ended the sequence stays unstarted.
    bool ended = false;
    for (const char* child : children) {
      std::string behaviour = child == std::string("_ostrel") ? sequence.linker
                              : child == std::string("quelm") ? sequence.quelm
                                                              : sequence.brask;
      bool runs = !ended && behaviour != "missing" && behaviour != "not executable";
      EXPECT_EQ(rig.started(child), runs) << child;
      ended = ended || behaviour != "exit 0";
    }
  }
}

TEST(LinkShell, TakesChildrenFromItsOwnDirectoryOnly) {
  ShellRig rig;
  // Stand-ins in the working directory and on the search path must not run.
  std::string decoys = rig.cRoot.file("decoys");
  fs::create_directory(decoys);
  for (const char* child : children) {
    std::string decoy = decoys + "/" + child;
    writeFile(decoy, "#!/bin/sh\necho decoy\nexit 0\n");
    fs::permissions(decoy, fs::perms(0755));
    fs::copy_file(decoy, rig.cWork + "/" + child);
  }
  const char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (decoys + ":" + savedPath).c_str(), 1);
  rig.setChild("_ostrel", "missing");
  RunResult result = rig.run({"main.o"});
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "Error spawning _ostrel.exe\n");

  rig.setChild("_ostrel", "exit 0");
  result = rig.run({"main.o"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "_ostrel\nquelm\nbrask\n");
  EXPECT_EQ(rig.received("_ostrel"), Arguments{"main.o"});
}

} // namespace

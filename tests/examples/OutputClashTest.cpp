// Outputs that would replace a file the run reads, or another output of the
// run, or that would be named after a stream: each program refuses before it
// writes anything, says why, ends with status 1 and leaves every file as it
// was. The converters take only executables.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "LinkedExample.h"

namespace {

using namespace examples;

// Every file of the folder with its bytes, and every link with its text.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : filesIn(folder))
    files[name] = fs::is_symlink(folder / name) ? "link to " + fs::read_symlink(folder / name).string()
                                                : readFile((folder / name).string());
  return files;
}

std::string failure(const char* program, const std::string& message) {
  return banner(program) + "Error - " + message + "\n" + errorsLine(1);
}

const std::string kStreamInput =
    "Coff file '/dev/stdin' is a stream, not a file: the output file names are made from the input file's name.";

TEST(OutputClashes, RefusedBeforeAnythingIsWritten) {
  const char* const linker = Version::linker();
  const char* const quelm = Version::coff2cod();
  const char* const brask = Version::coff2hex();
  const struct {
    const char* program;
    std::string setup; // bash, before the folder is looked at
    std::string command;
    std::string output; // standard output
    std::string errors; // standard error
  } cases[] = {
      {"_ostrel", "", "\"$0\" blink.lkr /o main.o",
       failure(linker, "Could not write output file 'main.o': it is a file that this run reads."), ""},
      {"_ostrel", "", "\"$0\" blink.lkr /o flash.o",
       failure(linker, "Could not write output file 'flash.o': it is a file that this run reads."), ""},
      {"_ostrel", "", "\"$0\" blink.lkr /m blink.lkr /o b.cof",
       failure(linker, "Could not write map file 'blink.lkr': it is a file that this run reads."), ""},
      {"_ostrel", "", "\"$0\" blink.lkr /m leds.lib /o b.cof",
       failure(linker, "Could not write map file 'leds.lib': it is a file that this run reads."), ""},
      {"_ostrel", "ln -s main.o link.cof", "\"$0\" blink.lkr /o link.cof",
       failure(linker, "Could not write output file 'link.cof': it is a file that this run reads."), ""},
      {"_ostrel", "", "\"$0\" blink.lkr /o same.x /m same.x",
       failure(linker, "Could not write map file 'same.x': it is also the output file 'same.x'."), ""},
      {"_ostrel", "mkdir sub", "\"$0\" blink.lkr /o sub/../x.cof /m ./x.cof",
       failure(linker, "Could not write map file './x.cof': it is also the output file 'sub/../x.cof'."), ""},
      // Another process's open file is the file it leads to.
      {"_ostrel", "",
       "exec 7<main.o; \"$0\" blink.lkr /o /proc/$$/fd/7 > out.txt; s=$?; sed \"s#/proc/$$/#/proc/PID/#\" out.txt; "
       "rm out.txt; exit $s",
       failure(linker, "Could not write output file '/proc/PID/fd/7': it is a file that this run reads."), ""},
      {"_ostrel", "",
       "exec 7<flash.o; \"$0\" blink.lkr /m /proc/$$/fd/7 > out.txt; s=$?; sed \"s#/proc/$$/#/proc/PID/#\" out.txt; "
       "rm out.txt; rm -f a.out; exit $s",
       failure(linker, "Could not write map file '/proc/PID/fd/7': it is a file that this run reads."), ""},
      // The shell's run is one run: its converters' files may not replace
      // what the linker reads either. The linker refuses them before it
      // writes anything.
      {"ostrel", "ln -s main.o y.cod", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write Cod file 'y.cod': it is './main.o', a file that this run reads."), ""},
      {"ostrel", "ln -s flash.o y.lst", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write list file 'y.lst': it is './flash.o', a file that this run reads."), ""},
      {"ostrel", "ln -s blink.lkr y.hex", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write hex file 'y.hex': it is './blink.lkr', a file that this run reads."), ""},
      {"ostrel", "ln -s leds.lib y.hxh", "\"$0\" blink.lkr /q /a INHX8S /o y.cof", "", ""},
      // The variable counts only from the linker's parent (here bash, which
      // runs it as a child of its own before the "&& true").
      {"_ostrel", "", "OSTREL_LATER_OUTPUTS=\"$$:0:8:Cod file6:main.o\" \"$0\" blink.lkr /o x.cof && true",
       failure(linker, "Could not write Cod file 'main.o': it is './main.o', a file that this run reads."), ""},
      // ... nor the sources that the listing reads, whatever writes them.
      {"ostrel", "", "\"$0\" blink.lkr /o y.cof /m main.src",
       failure(linker, "Could not write map file 'main.src': it is 'main.src', a file that this run reads."), ""},
      {"ostrel", "ln -s main.src y.cof", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write output file 'y.cof': it is 'main.src', a file that this run reads."), ""},
      {"ostrel", "ln -s main.src y.hex", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write hex file 'y.hex': it is 'main.src', a file that this run reads."), ""},
      {"ostrel", "ln -s led.src y.lst", "\"$0\" blink.lkr /o y.cof",
       failure(linker, "Could not write list file 'y.lst': it is 'led.src', a file that this run reads."), ""},
      // One of the program's own descriptors open on an input is that input.
      {"_ostrel", "", "\"$0\" blink.lkr /o /dev/fd/3 3<>main.o",
       failure(linker, "Could not write output file '/dev/fd/3': it is a file that this run reads."), ""},
      {"_ostrel", "", "\"$0\" blink.lkr /o y.cof /m /dev/fd/3 3<>flash.o",
       failure(linker, "Could not write map file '/dev/fd/3': it is a file that this run reads."), ""},
      // ... and one on another output's file is that output's file, which
      // the other would replace, its bytes lost.
      {"_ostrel", ": > x.map", "\"$0\" blink.lkr /o /dev/fd/3 /m x.map 3<>x.map",
       failure(linker, "Could not write map file 'x.map': it is also the output file '/dev/fd/3'."), ""},
      {"_ostrel", ": > x.cof", "\"$0\" blink.lkr /o x.cof /m /dev/fd/3 3>>x.cof",
       failure(linker, "Could not write map file '/dev/fd/3': it is also the output file 'x.cof'."), ""},
      {"ostrel", ": > y.lst", "\"$0\" blink.lkr /o y.cof /m /dev/fd/3 3<>y.lst", "",
       "Error - Could not write list file 'y.lst': it is also the map file '/dev/fd/3'.\n"},
      // Two descriptors opened apart on one file, each with its own
      // position: the later would write over the earlier's bytes, unless it
      // appends.
      {"_ostrel", ": > f", "\"$0\" blink.lkr /o /dev/fd/3 /m /dev/fd/4 3>f 4>f",
       failure(linker, "Could not write map file '/dev/fd/4': it is also the output file '/dev/fd/3'."), ""},
      {"_ostrel", "echo old > f", "\"$0\" blink.lkr /o /dev/fd/3 /m /dev/fd/4 3<>f 4<>f",
       failure(linker, "Could not write map file '/dev/fd/4': it is also the output file '/dev/fd/3'."), ""},
      {"_ostrel", ": > f", "\"$0\" blink.lkr /o /dev/fd/3 /m /proc/self/fd/4 3>>f 4>f",
       failure(linker, "Could not write map file '/proc/self/fd/4': it is also the output file '/dev/fd/3'."), ""},
      {"ostrel", ": > f; ln -s /dev/fd/4 y.lst", "\"$0\" blink.lkr /o y.cof /m /dev/fd/3 3>f 4>f", "",
       "Error - Could not write list file 'y.lst': it is also the map file '/dev/fd/3'.\n"},
      // The shell, before it starts the linker: its converters would replace
      // the map or the executable.
      {"ostrel", "", "\"$0\" blink.lkr /o out.cof /m out.cod", "",
       "Error - Could not write Cod file 'out.cod': it is also the map file 'out.cod'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /o x.cod", "",
       "Error - Could not write Cod file 'x.cod': it is also the output file 'x.cod'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /q /o x.lst", "",
       "Error - Could not write list file 'x.lst': it is also the output file 'x.lst'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /o x.hex /m x.map", "",
       "Error - Could not write hex file 'x.hex': it is also the output file 'x.hex'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /a INHX8S /o x.hxl", "",
       "Error - Could not write hex file 'x.hxl': it is also the output file 'x.hxl'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /q /o out.cof /m out.lst", "",
       "Error - Could not write list file 'out.lst': it is also the map file 'out.lst'.\n"},
      {"ostrel", "", "\"$0\" blink.lkr /o out.cof /a INHX8S /m out.hxh", "",
       "Error - Could not write hex file 'out.hxh': it is also the map file 'out.hxh'.\n"},
      // ... and the converters' files each other's.
      {"ostrel", "ln -s y.cod y.hex", "\"$0\" blink.lkr /o y.cof", "",
       "Error - Could not write hex file 'y.hex': it is also the Cod file 'y.cod'.\n"},
      {"ostrel", "ln -s y.cod y.lst", "\"$0\" blink.lkr /o y.cof", "",
       "Error - Could not write Cod file 'y.cod': it is also the list file 'y.lst'.\n"},
      {"brask", "cp blink.cof x.hex", "\"$0\" x.hex",
       failure(brask, "Could not write hex file 'x.hex': it is a file that this run reads."), ""},
      {"brask", "ln -s blink.hxl blink.hxh", "\"$0\" /a INHX8S blink.cof",
       failure(brask, "Could not write hex file 'blink.hxh': it is also the hex file 'blink.hxl'."), ""},
      {"quelm", "cp blink.cof x.cod", "\"$0\" x.cod",
       failure(quelm, "Could not write Cod file 'x.cod': it is a file that this run reads."), ""},
      {"quelm", "ln -s blink.cod blink.lst", "\"$0\" blink.cof",
       failure(quelm, "Could not write Cod file 'blink.cod': it is also the list file 'blink.lst'."), ""},
      // The sources of the listing are read before anything is written.
      {"quelm", "ln -s main.src blink.cod", "\"$0\" blink.cof",
       failure(quelm, "Could not write Cod file 'blink.cod': it is a file that this run reads."), ""},
      {"quelm", "ln -s main.src blink.lst", "\"$0\" blink.cof",
       failure(quelm, "Could not write list file 'blink.lst': it is a file that this run reads."), ""},
      // Converters on what is no executable file.
      {"brask", "", "\"$0\" main.o",
       failure(brask, "Coff file 'main.o' is not an executable: its file header lacks the executable flag."), ""},
      {"quelm", "", "\"$0\" main.o",
       failure(quelm, "Coff file 'main.o' is not an executable: its file header lacks the executable flag."), ""},
      {"brask", "", "\"$0\" /dev/stdin < blink.cof", failure(brask, kStreamInput), ""},
      {"quelm", "", "\"$0\" /dev/stdin < blink.cof", failure(quelm, kStreamInput), ""},
      {"quelm", "", "cat blink.cof | \"$0\" /q /dev/stdin", "", ""},
      // A descriptor the program opened itself (the temporary file of the
      // low half) is not one of its own outputs.
      {"brask", "ln -s /dev/fd/3 z.hxh; cp blink.cof z.cof", "\"$0\" /a INHX8S z.cof 3>&-",
       failure(brask, "Could not open hex file 'z.hxh' for writing."), ""},
      {"brask", "ln -s /dev/stdout z.hxh; cp blink.cof z.cof", "\"$0\" /q /a INHX8S z.cof >&-", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.setup + "; " + c.command);
    LinkedExample linked("blink");
    writeFile((linked.folder() / "blink.cof").string(), readFile(goldenFile("blink", ".cof").string()));
    if (!c.setup.empty()) {
      ASSERT_EQ(runUnderBash(c.program, c.setup, linked.folder()).status, 0);
    }
    const std::map<std::string, std::string> before = snapshot(linked.folder());
    RunResult run = runUnderBash(c.program, c.command + " 2> errors.txt", linked.folder());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(readFile((linked.folder() / "errors.txt").string()), c.errors);
    std::map<std::string, std::string> after = snapshot(linked.folder());
    after.erase("errors.txt");
    EXPECT_TRUE(after == before) << "a file was added, removed or changed";
  }
  for (const char* extension : {".hex", ".cod", ".lst"})
    EXPECT_FALSE(fs::exists(std::string("/dev/stdin") + extension)) << extension;
}

// A program never reads one of its own descriptors as an input: sources of
// the listing that lead to the listing's own temporary file are missing
// ones, and the listing is the one made without them.
TEST(OutputClashes, NoOwnDescriptorIsRead) {
  LinkedExample reference("blink");
  writeFile((reference.folder() / "blink.cof").string(), readFile(goldenFile("blink", ".cof").string()));
  fs::remove(reference.folder() / "main.src");
  fs::remove(reference.folder() / "flash.src");
  ASSERT_EQ(runUnderBash("quelm", "\"$0\" /q blink.cof", reference.folder()).status, 0);
  for (int descriptor = 3; descriptor <= 5; ++descriptor) {
    SCOPED_TRACE(descriptor);
    LinkedExample linked("blink");
    writeFile((linked.folder() / "blink.cof").string(), readFile(goldenFile("blink", ".cof").string()));
    const std::string fd = std::to_string(descriptor);
    RunResult run = runUnderBash("quelm",
                                 "ln -sf /dev/fd/" + fd + " main.src; ln -sf /proc/self/fd/" + fd +
                                     " flash.src; ulimit -f 20000; \"$0\" /q blink.cof; echo \"status $?\"",
                                 linked.folder());
    EXPECT_EQ(run.output, "status 0\n");
    EXPECT_TRUE(readFile(linked.path(".lst")) == readFile(reference.path(".lst"))) << "the listing differs";
  }
}

// The shell's map may take a name that its converters leave alone: the
// listing's under /d, the single HEX file's beside an INHX8S pair; a map may
// replace a source where no listing reads it.
TEST(OutputClashes, TheShellsMapBesideWhatTheConvertersWrite) {
  const std::string executable = readFile(goldenFile("blink", ".cof").string());
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const struct {
    const char* program;
    std::string command;
    std::string output;
    std::map<std::string, std::string> added;
  } cases[] = {
      {"ostrel", "\"$0\" blink.lkr /q /d /o out.cof /m out.lst", "",
       {{"out.cof", executable}, {"out.lst", map}, {"out.cod", kNotCompared}, {"out.hex", kNotCompared}}},
      // No source is read: the linker alone, or no listing.
      {"_ostrel", "\"$0\" blink.lkr /q /o out.cof /m main.src && mv main.src out.map", "",
       {{"out.cof", executable}, {"out.map", map}}},
      {"ostrel", "\"$0\" blink.lkr /q /d /o out.cof /m main.src && mv main.src out.map", "",
       {{"out.cof", executable}, {"out.map", map}, {"out.cod", kNotCompared}, {"out.hex", kNotCompared}}},
      // A variable of the shell's in the user's own environment is no shell's.
      {"_ostrel", "OSTREL_LATER_OUTPUTS='8:Cod file6:main.o' \"$0\" blink.lkr /q /o out.cof", "",
       {{"out.cof", executable}}},
      // One that names another program than the linker's parent (bash,
      // which runs it as a child of its own before the "&& true").
      {"_ostrel", "OSTREL_LATER_OUTPUTS=\"$PPID:0:8:Cod file6:main.o\" \"$0\" blink.lkr /q /o out.cof && true", "",
       {{"out.cof", executable}}},
      {"ostrel", "\"$0\" blink.lkr /q /a INHX8S /o out.cof /m out.hex",
       "",
       {{"out.cof", executable},
        {"out.hex", map},
        {"out.cod", kNotCompared},
        {"out.lst", kNotCompared},
        {"out.hxl", kNotCompared},
        {"out.hxh", kNotCompared}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LinkedExample linked("blink");
    const std::set<std::string> before = filesIn(linked.folder());
    RunResult run = runUnderBash(c.program, c.command, linked.folder());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output == c.output) << "standard output differs";
    expectAdded(addedFiles(linked.folder(), before), c.added);
  }
}

} // namespace

namespace {

// An output whose temporary file cannot be made beside it: only a directory
// that refuses it for lack of permission has the file written in place; any
// other failure (no inode left, a quota, too many open files) fails the open,
// and the older file stays as it was.
TEST(OutputClashes, ATemporaryFileThatCannotBeMade) {
  const std::string map = readFile(goldenFile("blink", ".map").string());
  const std::string refused = failure(Version::linker(), "Could not open map file 'blink.map' for writing.");
  const struct {
    std::string trap;
    std::string output;
    std::string mapAfter; // empty: as it was
  } cases[] = {
      {"OSTREL_TEST_TRAP_ERRNO=" + std::to_string(EACCES), summary(Version::linker(), 0), map},
      {"OSTREL_TEST_TRAP_ERRNO=" + std::to_string(EPERM), summary(Version::linker(), 0), map},
      {"OSTREL_TEST_TRAP_ERRNO=" + std::to_string(ENOSPC), refused, ""},
      {"OSTREL_TEST_TRAP_ERRNO=" + std::to_string(EDQUOT), refused, ""},
      {"OSTREL_TEST_TRAP_ERRNO=" + std::to_string(EMFILE), refused, ""},
      // Made, but no stream for it: it goes.
      {"OSTREL_TEST_TRAP_NO_STREAM=1", refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trap);
    LinkedExample linked("blink");
    writeFile(linked.path(".map"), "an older map");
    RunResult run = runUnderBash("_ostrel", "LD_PRELOAD=\"" + temporaryFileTrapLibrary() +
                                                ":$LD_PRELOAD\" OSTREL_TEST_TRAP_NAME=blink.map " + c.trap +
                                                " \"$0\" blink.lkr /m blink.map",
                                 linked.folder());
    EXPECT_EQ(run.status, c.mapAfter.empty() ? 1 : 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_TRUE(readFile(linked.path(".map")) == (c.mapAfter.empty() ? "an older map" : c.mapAfter))
        << "blink.map differs";
    EXPECT_EQ(filesIn(linked.folder()).count("a.out"), 1u);
    for (const std::string& name : filesIn(linked.folder()))
      EXPECT_NE(name.rfind(".blink.map.", 0), 0u) << "a temporary file left: " << name;
  }
}

} // namespace

#include "Clock.h"
#include "FileSystem.h"
#include "InputFile.h"
#include "NoCase.h"
#include "OutputFile.h"
#include "Process.h"
#include "Program.h"
#include "RunFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "Error.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(Platform, CompareNoCaseIsAscii) {
  EXPECT_TRUE(platform::equalNoCase("FILES", "files"));
  EXPECT_FALSE(platform::equalNoCase("\xc4", "\xe4")) << "no locale folding";
  EXPECT_LT(platform::compareNoCase("abc", "ABD"), 0);
  EXPECT_LT(platform::compareNoCase("ab", "ABC"), 0);
  EXPECT_GT(platform::compareNoCase("b", "A"), 0);
}

// The same instants in three zones, given as rules so that no zone data is
// needed: five hours behind UTC falls on the day before, ten ahead on the day after.
TEST(Platform, CtimeTextInLocalTime) {
  const struct {
    const char* zone;
    std::string texts;
  } cases[] = {
      {"UTC", "Thu Jan  1 00:00:00 1970|Tue Dec 16 01:01:01 2025|Sat Feb 28 23:30:00 2004"},
      {"ABC+5", "Wed Dec 31 19:00:00 1969|Mon Dec 15 20:01:01 2025|Sat Feb 28 18:30:00 2004"},
      {"XYZ-10", "Thu Jan  1 10:00:00 1970|Tue Dec 16 11:01:01 2025|Sun Feb 29 09:30:00 2004"},
  };
  for (const auto& c : cases) {
    const char* zone = c.zone;
    RunResult result = runInChild([zone] {
      setenv("TZ", zone, 1);
      tzset();
      std::printf("%s|%s|%s", platform::ctimeText(0).c_str(), platform::ctimeText(1765843200 + 3661).c_str(),
                  platform::ctimeText(1078011000).c_str());
    });
    EXPECT_EQ(result.output, c.texts) << c.zone;
  }
}

TEST(Platform, ClockSeam) {
  platform::setClockForTests(1234);
  EXPECT_EQ(platform::now(), 1234);
  platform::clearClockForTests();
  EXPECT_GT(platform::now(), 1234);
}

TEST(Platform, AtomicFileReplacesOnlyOnCommit) {
  TempDir dir;
  std::string target = dir.file("out.bin");
  writeFile(target, "old");
  {
    platform::AtomicFile file(target);
    ASSERT_NE(file.file(), nullptr);
    std::fputs("half", file.file());
  }
  EXPECT_EQ(readFile(target), "old") << "an uncommitted file leaves the target alone";
  {
    platform::AtomicFile file(target);
    std::fputs("new", file.file());
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(target), "new");
  platform::AtomicFile full("/dev/full");
  ASSERT_NE(full.file(), nullptr);
  std::fputs("data", full.file());
  EXPECT_FALSE(full.commit()) << "a failed flush is a failed write";
  EXPECT_EQ(platform::AtomicFile(dir.file("missing/out.bin")).file(), nullptr);

  // The temporary name must fit where the target's name just fits.
  std::string longest = dir.file(std::string(255, 'n'));
  platform::AtomicFile named(longest);
  ASSERT_NE(named.file(), nullptr);
  std::fputs("long", named.file());
  EXPECT_TRUE(named.commit());
  EXPECT_EQ(readFile(longest), "long");
}

// A file that holds text, open for appending; its descriptor, or -1.
int openForAppending(const std::string& path, const std::string& text) {
  writeFile(path, text);
  return ::open(path.c_str(), O_WRONLY | O_APPEND);
}

// A name that leads to one of the program's own descriptors, however it gets
// there, is written through that descriptor: at its position (at the end
// where it appends), never truncated, and the descriptor stays open. The
// text of its link (a pipe's "pipe:[N]", a removed file's "name (deleted)")
// is never taken for a name, and nothing is created beside it.
TEST(Platform, OwnDescriptorsAreWrittenThrough) {
  TempDir dir;
  std::string kept = dir.file("kept.map");
  int file = openForAppending(kept, "older;");
  ASSERT_GE(file, 0);
  const std::string descriptor = std::to_string(file);
  ASSERT_EQ(::symlink(("/proc/self/fd/" + descriptor).c_str(), dir.file("link.map").c_str()), 0);
  std::string expected = "older;";
  for (const std::string& name : {"/proc/self/fd/" + descriptor, "/dev/fd/" + descriptor,
                                  "/proc/" + std::to_string(::getpid()) + "/fd/" + descriptor, dir.file("link.map")}) {
    EXPECT_TRUE(platform::isStream(name)) << name;
    platform::AtomicFile out(name);
    ASSERT_NE(out.file(), nullptr) << name;
    EXPECT_EQ(platform::writeCounted(out.file(), name.data(), name.size()), name.size());
    EXPECT_TRUE(out.commit()) << name;
    expected += name;
    EXPECT_EQ(readFile(kept), expected) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << name;
  }
  EXPECT_EQ(::write(file, ";", 1), 1) << "the descriptor stays open";
  ::close(file);

  // At the descriptor's position, which moves on; removed after it was
  // opened: still written, and no file is made under the link's text.
  writeFile(kept, "0123456789");
  file = ::open(kept.c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::lseek(file, 4, SEEK_SET), 4);
  ASSERT_EQ(::unlink(kept.c_str()), 0);
  ASSERT_EQ(::unlink(dir.file("link.map").c_str()), 0);
  int reader = ::open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  platform::AtomicFile removed("/proc/self/fd/" + std::to_string(file));
  ASSERT_NE(removed.file(), nullptr);
  std::fputs("ab", removed.file());
  EXPECT_TRUE(removed.commit());
  EXPECT_EQ(::lseek(file, 0, SEEK_CUR), 6);
  char back[16] = {};
  EXPECT_EQ(::pread(reader, back, sizeof back, 0), 10);
  EXPECT_EQ(std::string(back), "0123ab6789");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // Open for reading only: no output, and nothing written.
  platform::AtomicFile readOnly("/dev/fd/" + std::to_string(reader));
  EXPECT_EQ(readOnly.file(), nullptr);
  ::close(reader);
  ::close(file);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  platform::AtomicFile pipe("/dev/fd/" + std::to_string(ends[1]));
  ASSERT_NE(pipe.file(), nullptr);
  std::fputs("through", pipe.file());
  EXPECT_TRUE(pipe.commit());
  ::close(ends[1]);
  char piped[16] = {};
  EXPECT_EQ(::read(ends[0], piped, sizeof piped), 7);
  EXPECT_EQ(std::string(piped), "through");
  ::close(ends[0]);

  // Standard output and standard error as the program finds them, here both
  // the pipe of the test run: what the program has buffered for them goes
  // first.
  RunResult run = runInChild([] {
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    std::cout << "banner;";
    std::printf("buffered;");
    for (const char* name : {"/dev/stdout", "/dev/stderr"}) {
      platform::AtomicFile out(name);
      if (out.file() == nullptr || std::fputs(name, out.file()) < 0 || !out.commit())
        std::_Exit(1);
    }
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "banner;buffered;/dev/stdout/dev/stderr");
}

// Another process's open file, reached through the process file system, is
// the file it leads to (no stream), opened through its name and written in
// place, truncated.
TEST(Platform, OtherProcessesOpenFilesAreOpenedByName) {
  TempDir dir;
  std::string kept = dir.file("kept.map");
  int file = openForAppending(kept, "an older and longer text");
  ASSERT_GE(file, 0);
  const std::string name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(file);
  RunResult run = runInChild([&] {
    ::close(file); // the child's own copy: the name is its parent's
    platform::AtomicFile out(name);
    std::_Exit(!platform::isStream(name) && out.file() != nullptr && std::fputs("new", out.file()) >= 0 &&
                       out.commit()
                   ? 0
                   : 1);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(kept), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  ::close(file);
}

// Which outputs keep every write that reaches them, and which are replaced.
TEST(Platform, StreamOutputs) {
  TempDir dir;
  writeFile(dir.file("regular"), "");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("regular", dir.file("link").c_str()), 0);
  const struct {
    std::string name;
    bool stream;
  } cases[] = {
      {dir.file("regular"), false}, {dir.file("link"), false},        {dir.file("new"), false},
      {dir.file("missing/new"), false}, {dir.path(), false},          {"", false},
      {dir.file("fifo"), true},     {"/dev/null", true},              {"/dev/stdout", true},
      {"/proc/self/fd/1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::isStream(c.name), c.stream) << c.name;
}

// Outputs are checked against each other: two names are the same file when
// they lead to it, links followed, by device and inode where it exists, by
// its resolved name where it does not. Streams are never the same file as
// another.
TEST(Platform, OutputsThatAreTheSameFile) {
  TempDir dir;
  writeFile(dir.file("file"), "");
  ASSERT_EQ(::symlink("file", dir.file("link").c_str()), 0);
  ASSERT_EQ(::link(dir.file("file").c_str(), dir.file("hard").c_str()), 0);
  ASSERT_EQ(::symlink("new", dir.file("to-new").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {dir.file("file"), dir.file("link"), true},         {dir.file("file"), dir.file("hard"), true},
      {dir.file("file"), dir.file("sub/../file"), true},  {dir.file("new"), dir.file("./sub/../new"), true},
      {dir.file("new"), dir.file("to-new"), true},        {dir.file("new"), dir.file("other"), false},
      {dir.file("file"), dir.file("new"), false},         {dir.file("fifo"), dir.file("fifo"), false},
      {"/dev/stdout", "/dev/stdout", false},              {dir.path(), dir.path(), false},
  };
  for (const auto& c : cases) {
    RunResult run = runInChild([&] {
      platform::startRun();
      platform::RunFiles::declareOutputs({{"map file", "unrelated"}, {"output file", c.a}, {"map file", c.b}});
      std::cout << platform::RunFiles::refusal();
    });
    EXPECT_EQ(run.output, c.same ? "Could not write map file '" + c.b + "': it is also the output file '" + c.a + "'."
                                 : "")
        << c.a << " " << c.b;
  }
}

// From the start of a run, every file read is one of its inputs, however it
// is named later, and so is every file found for reading; a file that is not
// found is none, nor is anything but a regular file.
TEST(Platform, TheRunRecordsItsInputs) {
  TempDir dir;
  writeFile(dir.file("read"), "x");
  writeFile(dir.file("found"), "y");
  writeFile(dir.file("unread"), "z");
  ASSERT_EQ(::symlink("read", dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  RunResult run = runInChild([&] {
    platform::startRun();
    std::vector<char> bytes;
    const bool read = platform::readWholeFile(dir.file("read"), bytes);
    platform::RunFiles::findInputs({dir.file("found"), dir.file("dangling")});
    const bool pipeRead = platform::readWholeFile(dir.file("fifo"), bytes);
    for (const char* name : {"read", "link", "found", "unread", "missing", "dangling"})
      std::cout << (platform::RunFiles::isInput(dir.file(name)) ? "+" : "-") << name << " ";
    std::cout << read << pipeRead << " ";
    platform::startRun();
    std::cout << (platform::RunFiles::isInput(dir.file("read")) ? "kept" : "new run");
  });
  EXPECT_EQ(run.output, "+read +link +found -unread -missing -dangling 10 new run");
}

// A second run in one process starts clean: the first one's unwritten named
// pipe is closed for its reader, its inputs and errors are forgotten, standard
// output is taken over once, and a descriptor that the first run opened is
// not one of the program's own.
TEST(Platform, EachRunStartsClean) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("out.map").c_str(), 0644), 0);
  writeFile(dir.file("in.o"), "x");
  RunResult run = runInChild([&] {
    platform::startProgram();
    int reader = ::open(dir.file("out.map").c_str(), O_RDONLY | O_NONBLOCK);
    platform::RunFiles::declareOutputs({{"map file", dir.file("out.map")}});
    std::vector<char> bytes;
    platform::readWholeFile(dir.file("in.o"), bytes);
    Error::report(Error::error, "test", "first", false);
    int ends[2];
    if (reader < 0 || ::pipe(ends) != 0)
      std::_Exit(2);
    platform::startProgram();
    Error::startRun();
    // A writer came and went since the reader opened.
    struct pollfd hangUp = {reader, POLLIN, 0};
    const bool ended = ::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP) != 0;
    platform::AtomicFile opened("/dev/fd/" + std::to_string(ends[1]));
    std::printf("%d %d %d %d\n", ended ? 1 : 0, Error::errors(), platform::RunFiles::isInput(dir.file("in.o")) ? 1 : 0,
                opened.file() != nullptr ? 1 : 0);
    platform::endProgram(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Error - first\n1 0 0 0\n");
}

// A failure to write standard output belongs to its run: the next run in
// the process ends as its own writes went.
TEST(Platform, AStandardOutputFailureBelongsToItsRun) {
  RunResult run = runInChild([] {
    platform::startProgram();
    platform::RunFiles::declareOutputs({});
    const int kept = ::dup(STDOUT_FILENO);
    const int full = ::open("/dev/full", O_WRONLY);
    if (kept < 0 || full < 0 || ::dup2(full, STDOUT_FILENO) < 0)
      std::_Exit(2);
    std::printf("lost\n");
    std::fflush(stdout);
    if (::dup2(kept, STDOUT_FILENO) < 0)
      std::_Exit(2);
    Error::startRun();
    std::printf("second run\n");
    platform::endProgram(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "second run\n");
}

// Only the descriptors open when the program started are its own: a name
// that leads to one it opened since (a temporary file) is not written.
TEST(Platform, OnlyStartingDescriptorsAreTheProgramsOwn) {
  RunResult run = runInChild([] {
    platform::startProgram();
    int ends[2];
    if (::pipe(ends) != 0)
      std::_Exit(2);
    platform::AtomicFile opened("/dev/fd/" + std::to_string(ends[1]));
    platform::AtomicFile starting("/dev/stdout");
    std::printf("%d %d\n", opened.file() != nullptr ? 1 : 0, starting.file() != nullptr ? 1 : 0);
    platform::endProgram(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0 1\n");
}

TEST(Platform, WholeFilesAreReadAtOnce) {
  TempDir dir;
  std::string large(200001, '\0');
  for (std::size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 31);
  for (const std::string& bytes : {std::string(), std::string("x"), large}) {
    writeFile(dir.file("in"), bytes);
    std::vector<char> read(3, 'z');
    ASSERT_TRUE(platform::readWholeFile(dir.file("in"), read)) << bytes.size();
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
  }
  std::vector<char> read(3, 'z');
  EXPECT_FALSE(platform::readWholeFile(dir.file("missing"), read));
  EXPECT_TRUE(read.empty());

  std::FILE* stream = std::fopen(dir.file("in").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  std::fseek(stream, 1000, SEEK_SET);
  std::vector<char> whole = platform::readWholeStream(stream);
  std::fclose(stream);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), large) << "from the first byte, wherever the stream stood";
}

// An open file answers reads at any offset, as far as the file goes.
TEST(Platform, OpenFilesAreReadAtAnyOffset) {
  TempDir dir;
  writeFile(dir.file("in"), "0123456789");
  platform::InputFile file(dir.file("in"));
  ASSERT_TRUE(file.opened());
  EXPECT_EQ(file.sizeWhenOpened(), 10u);
  const struct {
    uint64_t offset;
    std::size_t count;
    std::string read;
  } cases[] = {{0, 10, "0123456789"}, {7, 2, "78"}, {7, 10, "789"}, {10, 4, ""}, {1u << 31, 4, ""}, {3, 0, ""}};
  for (const auto& c : cases) {
    char into[16] = {};
    std::size_t got = file.readAt(c.offset, into, c.count);
    EXPECT_EQ(std::string(into, got), c.read) << c.offset << " " << c.count;
  }
  EXPECT_FALSE(platform::InputFile(dir.path()).opened());
  EXPECT_FALSE(platform::InputFile(dir.file("missing")).opened());
}

// A counted write says how many bytes reached the file, through an output's
// stream as through any other.
TEST(Platform, WritesCountTheBytesThatReachedTheFile) {
  TempDir dir;
  {
    platform::AtomicFile file(dir.file("out.bin"));
    EXPECT_EQ(platform::writeCounted(file.file(), "abc", 3), 3u);
    EXPECT_EQ(platform::writeCounted(file.file(), "de", 2), 2u);
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(readFile(dir.file("out.bin")), "abcde");
  platform::AtomicFile full("/dev/full");
  ASSERT_NE(full.file(), nullptr);
  EXPECT_EQ(platform::writeCounted(full.file(), "data", 4), 0u);
  EXPECT_FALSE(full.commit()) << "a failed write fails the commit";
  // A file size limit stops the write part of the way.
  RunResult limited = runInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {6, 6};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::AtomicFile file(dir.file("limited.bin"));
    const std::size_t first = platform::writeCounted(file.file(), "0123", 4);
    const std::size_t second = platform::writeCounted(file.file(), "456789", 6);
    std::printf("%zu %zu %d", first, second, file.commit() ? 1 : 0);
  });
  EXPECT_EQ(limited.output, "4 2 0");

  std::FILE* stream = std::fopen(dir.file("stream.bin").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(platform::writeCounted(stream, "0123", 4), 4u);
  EXPECT_EQ(platform::writeCounted(stream, "456", 3), 3u);
  std::fclose(stream);
  EXPECT_EQ(readFile(dir.file("stream.bin")), "0123456");
  stream = std::fopen("/dev/full", "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(platform::writeCounted(stream, "0123", 4), 0u);
  std::fclose(stream);
}

// The replacement takes the replaced file's owner, group and permission
// bits; only root may give a file to another owner.
TEST(Platform, ReplacedFilesKeepOwnerGroupAndMode) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can make a file owned by another user to replace";
  TempDir dir;
  std::string target = dir.file("kept.bin");
  writeFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(target.c_str(), 02751), 0);
  platform::AtomicFile file(target);
  ASSERT_NE(file.file(), nullptr);
  std::fputs("new", file.file());
  EXPECT_TRUE(file.commit());
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 02751u) << "the set-group-id bit survives the change of owner";
}

TEST(Platform, RunProgramPassesArgumentsUnchanged) {
  TempDir dir;
  std::string script = dir.file("child.sh");
  writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args\"\nexit 3\n");
  chmod(script.c_str(), 0755);
  EXPECT_EQ(platform::runProgram(script, {"a b", "\"q\"", ""}), 3);
  EXPECT_EQ(readFile(dir.file("args")), "[a b][\"q\"][]");
  EXPECT_EQ(platform::runProgram(dir.file("missing"), {}), -1);
  writeFile(script, "#!/bin/sh\nkill -9 $$\n");
  EXPECT_EQ(platform::runProgram(script, {}), -1) << "killed by a signal";
}

TEST(Platform, OwnExecutablePath) {
  std::string path = platform::ownExecutablePath();
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(platform::isRegularFile(path));
}

} // namespace

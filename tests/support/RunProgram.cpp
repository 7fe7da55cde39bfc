/*
 * Starts programs and test bodies in forked children and gathers their output and the way they
 * ended in a RunResult. Most runs go through runForked, which reads the child's pipe to its end
 * and then waits for the child. The two runs under bash redirect on their own, since one needs a
 * second pipe and the other a program that stops midway. The child sets up directory, clock and
 * rights before it starts the program, and tells of a failed step by exit status: 125 for rights,
 * 126 for other preparations, 127 for the start itself.
 */
#include "RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads until end of file, which a pipe reports only once every copy of its write end is closed;
// callers therefore close their own copy first. An interrupted read is repeated, any other error
// ends the text like end of file.
std::string readAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  return text;
}

// A child process, with nothing of this process's own output buffered twice.
pid_t forkChild() {
  std::fflush(stdout);
  std::cout.flush();
  pid_t child = ::fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  return child;
}

// Waits for the child and takes how it ended into result.
void waitForEnd(pid_t child, RunResult& result) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = -1;
    result.signal = WTERMSIG(status);
  }
}

// The child's standard output is a pipe, read from the start; a late reader
// starts only after lateReader milliseconds, and the child's end is then a
// non-blocking open file.
RunResult runForked(const std::function<void()>& inChild, int lateReader = 0) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0)
    throw std::runtime_error("pipe failed");
  // The flag belongs to the open file, not to the descriptor, so it stays in force on the child's
  // standard output after dup2. The read end is an open file of its own and still blocks.
  if (lateReader > 0)
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
  pid_t child = forkChild();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[1]);
    inChild();
    // _Exit flushes no stream, so both are emptied by hand. It also skips exit handlers and static
    // destructors, which the child has only as copies of the parent's.
    std::cout.flush();
    std::fflush(stdout);
    std::_Exit(0);
  }
  ::close(pipeEnds[1]);
  if (lateReader > 0)
    ::usleep(static_cast<useconds_t>(lateReader) * 1000);
  RunResult result;
  // Reading comes before waiting: a child that prints more than the pipe holds would otherwise
  // block in its write while the parent waits for its end.
  result.output = readAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  waitForEnd(child, result);
  return result;
}

std::string programPath(const std::string& program) {
  return program.find('/') == std::string::npos ? binDirectory() + "/" + program : program;
}

// The result points into path and arguments, so both must outlive it. The null pointer at the end
// is what exec takes as the end of the list.
std::vector<char*> argumentVector(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void unprivilegedIds(uid_t& uid, gid_t& gid) {
  const struct passwd* nobody = ::getpwnam("nobody");
  uid = nobody != nullptr ? nobody->pw_uid : 65534;
  gid = nobody != nullptr ? nobody->pw_gid : 65534;
}

// In a child: gives up root for good, or ends the child with status 125.
void becomeUnprivileged() {
  if (::geteuid() != 0)
    return;
  uid_t uid;
  gid_t gid;
  unprivilegedIds(uid, gid);
  // Groups go first, then the gid, then the uid, because without root's uid the first two calls
  // are no longer permitted. The last call tries to become root again and must fail.
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::setuid(0) == 0)
    std::_Exit(125);
}

} // namespace

std::string whyNotUnprivileged() {
  if (::geteuid() != 0)
    return std::string();
  // The attempt is made in a child because the step cannot be undone; this process stays root.
  RunResult probe = runForked([] { becomeUnprivileged(); });
  if (probe.status != 0)
    return "the tests run as root and cannot become the unprivileged user nobody, so file modes bind no one";
  return std::string();
}

void giveToUnprivilegedUser(const std::string& path) {
  if (::geteuid() != 0)
    return;
  uid_t uid;
  gid_t gid;
  unprivilegedIds(uid, gid);
  std::error_code ignored;
  ::lchown(path.c_str(), uid, gid);
  // symlink_status does not follow a link, so a link to a directory changes owner itself and its
  // target is left alone.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored)))
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      ::lchown(it->path().c_str(), uid, gid);
}

RunResult runProgramUnprivileged(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory) {
  std::string path = programPath(program);
  return runForked([&] {
    std::vector<char*> argv = argumentVector(path, arguments);
    // Opened while still root and before chdir, so a relative path counts from the directory of
    // the tests. O_PATH asks for no read permission on the file. With O_CLOEXEC a script could not
    // be started this way, since its interpreter would find the descriptor closed.
    int executable = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (executable < 0 || (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0))
      std::_Exit(126);
    becomeUnprivileged();
    ::fexecve(executable, argv.data(), environ);
    std::_Exit(127);
  });
}

RunResult runInChildUnprivileged(const std::function<void()>& body) {
  return runForked([&] {
    becomeUnprivileged();
    body();
  });
}

std::string binDirectory() { return OSTREL_BIN_DIR; }
std::string temporaryFileTrapLibrary() { return OSTREL_TEMPORARY_FILE_TRAP_LIBRARY; }
std::string testsSourceDirectory() { return OSTREL_TESTS_SOURCE_DIR; }

namespace {

// In a child about to start a program: the libraries preloaded into it (the
// programs are dynamically linked, so the preloaded time() is the one they
// call), local time in UTC, and the sanitizers told that their runtime need
// not come first.
void preloadAtFixedTime(const char* libraries) {
  ::setenv("LD_PRELOAD", libraries, 1);
  ::setenv("TZ", "UTC", 1);
  // Options already set are kept in front of the added one.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
}

RunResult execute(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, bool fixedTime, int lateReader = 0) {
  std::string path = programPath(program);
  return runForked([&] {
    if (fixedTime) {
      preloadAtFixedTime(OSTREL_FIXED_TIME_LIBRARY);
    }
    std::vector<char*> argv = argumentVector(path, arguments);
    // Here execv follows chdir, so a relative path with a '/' is looked up from workingDirectory.
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
      std::_Exit(126);
    ::execv(path.c_str(), argv.data());
    std::_Exit(127);
  }, lateReader);
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory) {
  return execute(program, arguments, workingDirectory, false);
}

RunResult runProgramAtFixedTime(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDirectory) {
  return execute(program, arguments, workingDirectory, true);
}

RunResult runProgramWithLateReader(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingDirectory, int milliseconds) {
  // With milliseconds 0 the pipe stays blocking and the run equals runProgramAtFixedTime.
  return execute(program, arguments, workingDirectory, true, milliseconds);
}

RunResult runUnderBashWithFullStandardError(const std::string& program, const std::string& command,
                                            const std::string& workingDirectory, int milliseconds,
                                            std::string& errors) {
  int output[2], error[2];
  if (::pipe(output) != 0 || ::pipe(error) != 0)
    throw std::runtime_error("pipe failed");
  ::fcntl(error[1], F_SETFL, ::fcntl(error[1], F_GETFL) | O_NONBLOCK);
  std::size_t filled = 0;
  // Fills the pipe in large pieces, then byte by byte until not even one fits; the non-blocking
  // write then fails instead of waiting. A pipe of 65536 bytes takes 16 pieces of 4096 and no
  // single byte, which makes filled 65536.
  for (std::size_t piece : {std::size_t(4096), std::size_t(1)})
    for (std::string bytes(piece, '#'); ::write(error[1], bytes.data(), piece) == static_cast<ssize_t>(piece);)
      filled += piece;
  const std::string path = programPath(program);
  pid_t child = forkChild();
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(error[1], STDERR_FILENO);
    // An empty workingDirectory is not skipped here: chdir fails on it and the run ends with 126.
    if (::chdir(workingDirectory.c_str()) != 0)
      std::_Exit(126);
    preloadAtFixedTime(OSTREL_FIXED_TIME_LIBRARY);
    ::execl("/bin/bash", "bash", "-c", command.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(output[1]);
  ::close(error[1]);
  ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
  // Both pipes are drained as they fill, so that neither holds the other up.
  RunResult result;
  std::string received;
  // poll passes over an entry whose fd is -1, which is how a finished pipe leaves the loop. A
  // hangup sets revents as well, so the read that returns 0 is reached.
  struct pollfd ends[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
  std::string* into[2] = {&result.output, &received};
  for (int open = 2; open > 0;) {
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0)
        continue;
      char buffer[4096];
      ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
  // The filler was written first and so arrives first; what follows it came from the command.
  errors = received.size() >= filled ? received.substr(filled) : std::string();
  waitForEnd(child, result);
  return result;
}

namespace {

// The state letter and the parent of a process, from /proc/PID/stat; '?' and
// 0 when it is gone. The name in parentheses may hold blanks.
char processState(pid_t process, pid_t* parent = nullptr) {
  std::string stat = readFile("/proc/" + std::to_string(process) + "/stat");
  // The last ')' ends the name, even if the name holds one itself. In "42 (a b) T 7" it is at 7,
  // the state at 9 and the parent at 11.
  std::string::size_type close = stat.rfind(')');
  if (close == std::string::npos || close + 4 > stat.size())
    return '?';
  if (parent != nullptr)
    *parent = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
  return stat[close + 2];
}

// Waits for the child for up to a minute; false when it has not ended.
bool waitAtMostAMinute(pid_t child, int& status, const std::function<bool()>& keepWaiting) {
  // True means the child has been reaped and status is set, so it must not be waited for again.
  // False leaves it unreaped, either after 60000 ticks of a millisecond or as soon as keepWaiting
  // says no.
  for (int tick = 0; tick < 60000; ++tick) {
    if (::waitpid(child, &status, WNOHANG) == child)
      return true;
    if (!keepWaiting())
      return false;
    ::usleep(1000);
  }
  return false;
}

} // namespace

RunResult runInterruptedUnderBash(const std::string& command, const std::string& program,
                                  const std::string& workingDirectory, const Interruption& interruption) {
  TempDir notes;
  const std::string note = notes.file("stopped");
  const std::string output = notes.file("output");
  const std::string path = programPath(program);
  pid_t child = forkChild();
  if (child == 0) {
    // Output goes to a file because nobody reads while the parent waits; a full pipe would hold
    // the run up.
    int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::chdir(workingDirectory.c_str()) != 0)
      std::_Exit(126);
    preloadAtFixedTime(OSTREL_STOP_BEFORE_RENAME_LIBRARY ":" OSTREL_FIXED_TIME_LIBRARY);
    ::setenv("OSTREL_TEST_STOP_NOTE", note.c_str(), 1);
    ::setenv("OSTREL_TEST_STOP_AT_RENAME", std::to_string(interruption.stopAtRename).c_str(), 1);
    ::execl("/bin/bash", "bash", "-c", command.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  pid_t stopped = 0;
  // Ends early once the note names a process that is in state 'T'. Until the note exists, readFile
  // gives an empty string and atoi 0, so waiting goes on.
  bool ended = waitAtMostAMinute(child, status, [&] {
    stopped = static_cast<pid_t>(std::atoi(readFile(note).c_str()));
    return stopped <= 0 || processState(stopped) != 'T';
  });
  if (!ended && stopped > 0) {
    pid_t parent = 0;
    // The parent is looked up before any signal is sent, while the stopped program still exists.
    processState(stopped, &parent);
    if (interruption.whileStopped)
      interruption.whileStopped();
    ::kill(interruption.toParent ? parent : stopped, interruption.signal);
    // A stopped process acts on most signals only once it is continued. With toParent no SIGCONT
    // is sent from here.
    if (!interruption.toParent)
      ::kill(stopped, SIGCONT);
    ended = waitAtMostAMinute(child, status, [] { return true; });
  }
  RunResult result;
  // Reached when the run is still going after the wait. The stopped program is killed separately,
  // as killing bash would not end it; status keeps its initial -1.
  if (!ended) {
    if (stopped > 0)
      ::kill(stopped, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    result.signal = SIGKILL;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.output = readFile(output);
  return result;
}

RunResult runInChild(const std::function<void()>& body) {
  // body works on the child's copy of memory: variables it changes keep their old values in the
  // caller, and only output and status come back.
  return runForked([&] {
    body();
  });
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ostrel-test-XXXXXX";
  // mkdtemp writes the chosen name over the six X, so it needs a writable buffer with its NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  cPath = buffer.data();
}

TempDir::~TempDir() {
  // Errors are dropped because a destructor must not throw. Each directory gets its owner's rights
  // before the increment that descends into it, so an unreadable one can be entered and emptied
  // too.
  std::error_code ignored;
  // A test may have left a directory read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(cPath, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(cPath, ignored);
}

// A file that cannot be opened gives an empty string and no error, which processState and the wait
// for the note rely on.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

/*
 * Asks the operating system about names, the time and the program itself, and runs child programs.
 * A command-line argument is judged by its text and by what the file system holds at that moment,
 * so the same text can be a path on one machine and a switch on another. A time stamp becomes text
 * by way of the local calendar and fixed English names. The only variables kept between calls are
 * those of the test clock. Running a child depends on its order: flush, prepare the signals,
 * spawn, watch, wait, forget.
 */
#include "Platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndingSignals.h"

extern char** environ;

namespace platform {

bool pathExists(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directoryOpens(const std::string& name) {
  // Opening takes read permission, so a directory that exists can still give false.
  DIR* directory = name.empty() ? nullptr : ::opendir(name.c_str());
  if (directory == nullptr)
    return false;
  ::closedir(directory);
  return true;
}

static int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

static bool endsWithNoCase(const std::string& text, const std::string& ending) {
  // The size test comes first because the subtraction would wrap for a text shorter than the
  // ending.
  return text.size() >= ending.size() && equalNoCase(text.substr(text.size() - ending.size()), ending);
}

// A mistyped absolute path must fail as a missing file, never act as the
// switch of its second letter: the extensions of the linker's inputs, a '/'
// behind a switch that takes no value, and a first directory that exists mark
// a path.
bool isFileNameArgument(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '/')
    return false;
  // An existing file wins over every switch, even one named "/q".
  if (isRegularFile(argument))
    return true;
  for (const char* extension : {".o", ".lib", ".lkr"})
    if (endsWithNoCase(argument, extension))
      return true;
  const std::string::size_type secondSlash = argument.find('/', 1);
  if (secondSlash == std::string::npos)
    return false;
  const char letter = static_cast<char>(lowerAscii(static_cast<unsigned char>(argument[1])));
  if (std::string("qvshd?").find(letter) != std::string::npos && secondSlash >= 2)
    return true;
  struct stat info;
  // For "/opt/fw/main" this asks about "/opt"; for "//x" it asks about "/", so that is a path.
  return ::stat(argument.substr(0, secondSlash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int compareNoCase(const std::string& a, const std::string& b) {
  std::string::size_type n = a.size() < b.size() ? a.size() : b.size();
  for (std::string::size_type i = 0; i < n; ++i) {
    int d = lowerAscii(a[i]) - lowerAscii(b[i]);
    if (d != 0)
      return d;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }

// A flag of its own lets any time be fixed, 0 included.
static bool gClockFixed = false;
static std::time_t gFixedClock = 0;

std::time_t now() { return gClockFixed ? gFixedClock : std::time(nullptr); }
void setClockForTests(std::time_t fixed) {
  gClockFixed = true;
  gFixedClock = fixed;
}
void clearClockForTests() { gClockFixed = false; }

CalendarTime localCalendar(std::time_t stamp) {
  struct tm parts {};
  if (::localtime_r(&stamp, &parts) == nullptr) {
    // A stamp the local calendar cannot express becomes the epoch in UTC, Thursday 1 January 1970,
    // so the fields are always filled.
    stamp = 0;
    ::gmtime_r(&stamp, &parts);
  }
  return CalendarTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, parts.tm_sec, parts.tm_wday};
}

const char* monthName(int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return (month >= 1 && month <= 12) ? names[month - 1] : "???";
}

const char* weekdayName(int weekday) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return (weekday >= 0 && weekday <= 6) ? names[weekday] : "???";
}

std::string ctimeText(std::time_t stamp) {
  CalendarTime t = localCalendar(stamp);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", weekdayName(t.weekday),
                monthName(t.month), t.day, t.hour, t.minute, t.second, t.year);
  return text;
}

std::string ownExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return std::string();
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete: 256 bytes lead to another try with 512.
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

int runProgram(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // Two more than the arguments: the program's own path in front and the closing null.
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // What is buffered here must come out before anything the child prints.
  std::fflush(stdout);
  // Inherited as ignored, SIGCHLD would have the system reap the child
  // before the wait could take its status.
  ::signal(SIGCHLD, SIG_DFL);
  sigset_t previous;
  // Must precede the spawn: previous is unset until here, then serves as the child's signal mask
  // and goes to watchChild.
  endingSignals::beforeChild(previous);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigmask(&attributes, &previous);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  bool started = ::posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ) == 0;
  ::posix_spawnattr_destroy(&attributes);
  // Called after a failed start too, with -1, so that each beforeChild is followed by it.
  endingSignals::watchChild(started ? child : -1, previous);
  if (!started)
    return -1;
  int status = 0;
  bool waited = true;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      // status is still 0 here and would pass for a successful exit without this flag.
      waited = false;
      break;
    }
  }
  // Once waited for, the child's process number may be given to another process.
  endingSignals::forgetChild();
  if (!waited || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace platform

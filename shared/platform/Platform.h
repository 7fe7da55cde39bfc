#ifndef OSTREL_PLATFORM_PLATFORM_H
#define OSTREL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// Every call the toolchain makes into the operating system goes through here.
namespace platform {

// Existence of a file system entry of any kind; no access right is asked.
bool pathExists(const std::string& name);
bool isDirectory(const std::string& name);
bool isRegularFile(const std::string& name);

// ASCII only, whatever the locale.
int compareNoCase(const std::string& a, const std::string& b);
bool equalNoCase(const std::string& a, const std::string& b);

// The current time. Tests may fix it; no program can.
std::time_t now();
void setClockForTests(std::time_t fixed);
void clearClockForTests();

struct CalendarTime {
  int year;    // e.g. 2026
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;
  int minute;
  int second;
  int weekday; // 0 Sunday to 6 Saturday
};
CalendarTime localCalendar(std::time_t stamp);
const char* monthName(int month);    // "Jan" .. "Dec"
const char* weekdayName(int weekday); // "Sun" .. "Sat"
// "Www Mmm dd hh:mm:ss yyyy" in local time, English names, no line end.
std::string ctimeText(std::time_t stamp);

// The full path of the running program.
std::string ownExecutablePath();

// Starts a program by its full path with exactly these arguments (no shell,
// no quoting) and waits for it. Returns its exit status 0..255, or -1 when it
// could not be started or did not exit normally (killed by a signal).
int runProgram(const std::string& path, const std::vector<std::string>& arguments);

// The size in bytes of what an open stream reads from, or -1 when it cannot
// be positioned (a pipe). Leaves the stream's position unspecified.
int64_t streamSize(std::FILE* file);
// Reads exactly count bytes from an absolute position (64-bit, so nothing
// wraps); false when the stream cannot be positioned there or delivers fewer.
bool readAt(std::FILE* file, uint64_t position, void* into, std::size_t count);

// Writes a file through a temporary file in the target's directory, renamed
// over the target only when every write and the close succeeded. A target that
// exists but is no regular file (a device such as /dev/null) is written directly:
// it cannot be replaced, only written to.
class AtomicFile {
public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile(); // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* file() { return cFile; } // null when the temporary could not be made
  // Flushes, closes and renames; false when any of these failed.
  bool commit();

private:
  std::string cTarget;
  std::string cTemporary;
  std::FILE* cFile;
  bool cDirect;
};

} // namespace platform

#endif

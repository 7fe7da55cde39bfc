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

// Reads the whole of a file with one read. False when it cannot be opened;
// a read that fails part of the way keeps what arrived, so that a reader of
// the bytes fails in the step that needed the missing ones.
bool readWholeFile(const std::string& name, std::vector<char>& bytes);
// The whole of what an open stream reads from, from its first byte on; empty
// when it cannot be positioned there (a pipe).
std::vector<char> readWholeStream(std::FILE* file);

// Writes count bytes to a stream and flushes it, as one write where the
// stream allows. Returns how many of the bytes reached the file: count, or
// fewer after a failure.
std::size_t writeCounted(std::FILE* file, const void* bytes, std::size_t count);

// Writes a file through a temporary file in the target's directory, renamed
// over the target only when every write and the close succeeded. A target that
// exists but is no regular file (a device such as /dev/null) is written directly:
// it cannot be replaced, only written to.
//
// The bytes go either through file(), a stream, or through write(), straight
// to the file; one writer uses one of the two.
class AtomicFile {
public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile(); // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool opened() const { return cDescriptor >= 0; } // false when the file could not be made
  std::FILE* file(); // null when not opened
  // Returns how many of the bytes reached the file: count, or fewer after a failure.
  std::size_t write(const void* bytes, std::size_t count);
  // Flushes, closes and renames; false when any of these or a write failed.
  bool commit();

private:
  std::string cTarget;
  std::string cTemporary;
  int cDescriptor = -1;
  std::FILE* cFile = nullptr;
  bool cDirect = false;
  bool cFailed = false;
};

} // namespace platform

#endif

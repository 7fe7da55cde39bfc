#ifndef OSTREL_PLATFORM_PLATFORM_H
#define OSTREL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// Every call the toolchain makes into the operating system goes through here.
namespace platform {

// Existence of a file system entry of any kind; no access right is asked.
bool pathExists(const std::string& name);
bool isRegularFile(const std::string& name);
// Whether the directory can be opened (and it is closed again at once).
bool directoryOpens(const std::string& name);

// Whether a command-line argument that begins with '/' is a file name rather
// than a switch: it names an existing regular file (/home/u/main.o), it ends
// in ".o", ".lib" or ".lkr" in any case (/srv/fw/extra.o), its letter is one
// of the switches without a value (q, v, s, h, ?, d) and a further '/'
// follows (/data/fw/x), or the text before its second '/' names an existing
// directory (/opt/fw/main, /lib/fw/extra.a). Any other argument beginning
// with '/' is a switch (/o, /quiet, /oout.cof, /l/usr/lib, /tmp-x/foo). Every
// program that takes both decides with this one test.
bool isFileNameArgument(const std::string& argument);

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
// could not be started or did not exit normally (killed by a signal). A
// signal that ends the caller meanwhile is passed on to the program, which
// ends before the caller does.
int runProgram(const std::string& path, const std::vector<std::string>& arguments);

// Input files. Only regular files are opened: a directory, a named pipe, a
// socket or a device is refused at once, as a file that cannot be opened, so
// that no reader waits on a pipe or reads a device without end.
//
// Reads the whole of a file with one read. False when it cannot be opened;
// a read that fails part of the way keeps what arrived, so that a reader of
// the bytes fails in the step that needed the missing ones.
bool readWholeFile(const std::string& name, std::vector<char>& bytes);
// A file kept open for reads at any offset: a library, read once through a
// window and then member by member as they are needed. Opened as
// readWholeFile opens.
class InputFile {
public:
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool opened() const { return cDescriptor >= 0; }
  // The file's size when it was opened; 0 tells nothing (see readWholeFile).
  uint64_t sizeWhenOpened() const { return cSize; }
  // Reads up to count bytes from offset on and returns how many arrived:
  // fewer at the end of the file or after a failure.
  std::size_t readAt(uint64_t offset, char* into, std::size_t count) const;

private:
  int cDescriptor = -1;
  uint64_t cSize = 0;
};

// A stream for reading a file piece by piece (lines of a text); null when it
// cannot be opened.
std::FILE* openInputFile(const std::string& name);
// The whole of what an open stream reads from, from its first byte on; empty
// when it cannot be positioned there (a pipe).
std::vector<char> readWholeStream(std::FILE* file);

// Writes count bytes to a stream and flushes it, as one write where the
// stream allows. Returns how many of the bytes reached the file: count, or
// fewer after a failure.
std::size_t writeCounted(std::FILE* file, const void* bytes, std::size_t count);

// Whether a name leads to a stream rather than a file: a pipe, a named pipe, a
// terminal or another device, and any of the program's own open files
// (/dev/stdout), whatever lies behind it. An output there keeps every write
// that reaches it instead of being replaced by each complete file, and no
// output may be named after such an input.
bool isStream(const std::string& name);

// Output files. Written through a temporary file beside the target, renamed
// over it only when every write and the close succeeded, so that a failed run
// never leaves a half-written file in place of a good one; the replacement
// keeps the permission bits of the file it replaces, and its owner and group
// where this process may set them. Besides:
// - a target that exists and that this user may not write is not opened;
// - a symbolic link is followed: the file it names is replaced, the temporary
//   file lies beside that file, and the link stays;
// - where the directory cannot take the temporary file, a target that may be
//   written is written in place, every write and the close still checked;
// - a device or a named pipe is written directly; a named pipe waits for its
//   reader, unless the run opened it when it started (holdNamedPipes);
// - a name that leads to one of the descriptors the program was started with
//   (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/<own
//   pid>/fd/N, a link to one of these) is written through a duplicate of that
//   descriptor, after what the program has buffered for its standard output
//   and error, at the descriptor's position and never truncated; a
//   descriptor not open for writing cannot be opened, and the descriptor
//   stays open; one that the program opened itself cannot be opened either;
// - another name into the process file system (another process's open file)
//   is opened through that name and written in place, truncated where it is
//   a regular file;
// - nothing is ever created beside those, and a link there is never followed
//   to a name;
// - a directory, or a name that is empty, cannot be opened.
// A temporary file goes when a signal ends the program (EndingSignals.h).
//
// The bytes go either through file(), a stream, or through write(), straight
// to the file; one writer uses one of the two. Either waits for a descriptor
// that is not ready rather than cut the output short.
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
  std::string cTarget; // the file that is written, its links followed
  std::string cTemporary;
  int cTemporarySlot = -1; // where a signal finds the temporary file
  int cDescriptor = -1;
  std::FILE* cFile = nullptr;
  bool cDirect = false;
  bool cFailed = false;
};

// The start and the end of every program. startProgram, first thing in main:
// the ending signals are handled from here on (EndingSignals.h), the
// descriptors open now are recorded as the program's own, the run's files are
// watched (beginRun), and standard output waits for a stream that is not
// ready. endProgram ends the program with status, after standard output is
// flushed: a write error there is reported on standard error and turns
// status 0 into 1.
void startProgram();
[[noreturn]] void endProgram(int status);

// The files of one run. No output may replace a file that the run has read,
// nor another output of the run; streams are outside the rule.
//
// From beginRun on, every input file that is opened is recorded; a program
// begins one run, a test or fuzz target that runs a whole command in its own
// process begins one for each.
void beginRun();
// Whether the file that name leads to (links followed) was read by the run.
bool isInputOfRun(const std::string& name);
// The outputs of a run, told apart by the file each leads to: its device and
// inode where it exists, its resolved name where it does not.
class OutputNames {
public:
  // False when name leads to the same file as an output added before, whose
  // place among the names added (0 for the first) is then in earlier. A
  // stream is never the same file as another.
  bool add(const std::string& name, std::size_t& earlier);

private:
  std::map<std::string, std::size_t> cKeys;
  std::size_t cAdded = 0;
};
// Whether two names lead to the same file (see OutputNames).
bool sameFile(const std::string& a, const std::string& b);
// Opens, when the run starts, every named pipe among the outputs it names,
// waiting for each pipe's reader; the outputs then go through these. However
// the run ends, the system closes them, and no reader waits for an output
// that never comes.
void holdNamedPipes(const std::vector<std::string>& names);

} // namespace platform

#endif

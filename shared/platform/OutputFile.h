#ifndef OSTREL_PLATFORM_OUTPUTFILE_H
#define OSTREL_PLATFORM_OUTPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "WaitingStream.h"

namespace platform {

// An output file, opened where its name leads when it is opened (see
// runFiles::opening), and written through one stream, file(), into a
// temporary file beside the target, renamed over it only when every write
// and the close succeeded, so that a failed run never leaves a half-written
// file in place of a good one; the replacement keeps the permission bits of
// the file it replaces, and its owner and group where this process may set
// them. Besides:
// - a target that exists and that this user may not write is not opened;
// - a symbolic link is followed: the file it names is replaced, the temporary
//   file lies beside that file, and the link stays;
// - where the directory refuses the temporary file for lack of permission, a
//   target that may be written is written in place, every write and the
//   close still checked; any other failure to make the temporary file (no
//   inode left, a quota, too many open files) is a failure to open;
// - a device or a named pipe is written directly; a named pipe is opened
//   here, waiting for its reader;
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
// A temporary file goes when a signal or the end of the run ends the program.
// The stream waits for a descriptor that is not ready rather than cut the
// output short.
class AtomicFile {
public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile(); // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Null when the file could not be opened.
  std::FILE* file() const { return cFile; }
  // Whether the bytes go where the file lies as they are written (a stream,
  // a file written in place) rather than into a temporary file that commit
  // puts in place.
  bool direct() const { return cDirect; }
  // Flushes, closes and renames; false when any of these or a write failed.
  bool commit();

private:
  std::string cTarget; // the file that is written, its links followed
  std::string cTemporary;
  StreamTarget cWritten;
  std::FILE* cFile = nullptr;
  bool cDirect = false;
};

// Writes count bytes to a stream and flushes it, as one write where the
// stream allows. Returns how many of the bytes reached the file: count, or
// fewer after a failure.
std::size_t writeCounted(std::FILE* file, const void* bytes, std::size_t count);

} // namespace platform

#endif

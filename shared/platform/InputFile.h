#ifndef OSTREL_PLATFORM_INPUTFILE_H
#define OSTREL_PLATFORM_INPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Input files. Only regular files are read: what a name leads to is known
// before it is opened, and a directory, a named pipe, a socket or a device is
// refused at once, unopened, as a file that cannot be opened, so that no
// reader waits on a pipe (or lets a writer on its other end go on) or reads a
// device without end. One of the program's own descriptors (/dev/fd/N) is
// refused the same way. Every file read is an input of the run (RunFiles).
namespace platform {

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

} // namespace platform

#endif

#include "InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Destination.h"
#include "RunFilesInternal.h"

namespace platform {

namespace {

// Reads the size that the file had when it was opened, or, where that size
// says nothing (0: an empty file, or one of the kernel's that tells no size),
// until the end of the file. Stops at the first failure with what arrived.
void readToEnd(int descriptor, std::vector<char>& bytes, std::size_t expected) {
  bytes.resize(expected == 0 ? 64 * 1024 : expected);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (expected != 0)
        break;
      bytes.resize(2 * bytes.size());
    }
    ssize_t n = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
}

// Opens a regular file for reading, or returns -1. An open of a named pipe,
// even one that does not wait, would let a writer blocked on its other end
// go on; the open still does not wait, and the file opened must be the one
// found. One of the program's own descriptors may be an output of the run,
// which would grow with every line read from it.
int openRegularFile(const std::string& name, struct stat& info) {
  struct stat found;
  if (::lstat(name.c_str(), &found) != 0)
    return -1;
  // Only a link leads to a descriptor.
  if (S_ISLNK(found.st_mode)) {
    const Destination::Kind kind = findDestination(name).kind;
    if (kind == Destination::ownDescriptor || kind == Destination::unusable || ::stat(name.c_str(), &found) != 0)
      return -1;
  }
  if (!S_ISREG(found.st_mode))
    return -1;
  int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return -1;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != found.st_dev ||
      info.st_ino != found.st_ino) {
    ::close(descriptor);
    return -1;
  }
  runFiles::noteInput(info, name);
  return descriptor;
}

} // namespace

bool readWholeFile(const std::string& name, std::vector<char>& bytes) {
  bytes.clear();
  struct stat info;
  int descriptor = openRegularFile(name, info);
  if (descriptor < 0)
    return false;
  readToEnd(descriptor, bytes, info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
  ::close(descriptor);
  return true;
}

InputFile::InputFile(const std::string& name) {
  struct stat info;
  cDescriptor = openRegularFile(name, info);
  if (cDescriptor >= 0)
    cSize = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

InputFile::~InputFile() {
  if (cDescriptor >= 0)
    ::close(cDescriptor);
}

std::size_t InputFile::readAt(uint64_t offset, char* into, std::size_t count) const {
  std::size_t filled = 0;
  while (filled < count && cDescriptor >= 0) {
    ssize_t n = ::pread(cDescriptor, into + filled, count - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

std::FILE* openInputFile(const std::string& name) {
  struct stat info;
  int descriptor = openRegularFile(name, info);
  if (descriptor < 0)
    return nullptr;
  // Reads of a regular file never wait; the flag only kept the open from it.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr)
    ::close(descriptor);
  return file;
}

std::vector<char> readWholeStream(std::FILE* file) {
  std::vector<char> bytes;
  if (::fseeko(file, 0, SEEK_SET) != 0)
    return bytes;
  char buffer[64 * 1024];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  return bytes;
}

} // namespace platform

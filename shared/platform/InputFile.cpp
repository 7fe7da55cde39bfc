#include "Platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads the size that the file had when it was opened, or, where that size
// says nothing (0, as for some special files), until the end of the file.
// Stops at the first failure with what arrived.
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

} // namespace

bool readWholeFile(const std::string& name, std::vector<char>& bytes) {
  bytes.clear();
  int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  struct stat info;
  std::size_t expected = ::fstat(descriptor, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  readToEnd(descriptor, bytes, expected);
  ::close(descriptor);
  return true;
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

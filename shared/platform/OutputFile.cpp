#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::size_t writeCounted(std::FILE* file, const void* bytes, std::size_t count) {
  if (std::fflush(file) != 0)
    return 0;
  off_t start = ::ftello(file);
  if (std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0)
    return count;
  // A failed write leaves the stream's position behind the last byte that
  // reached the file.
  off_t end = ::ftello(file);
  if (start < 0 || end < start)
    return 0;
  return static_cast<uint64_t>(end - start) < count ? static_cast<std::size_t>(end - start) : count;
}

namespace {

// Six letters that make a temporary name unlikely to be taken; O_EXCL makes
// sure that it is not.
std::string randomSuffix() {
  static uint64_t state = 0;
  if (state == 0)
    state = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(std::time(nullptr)) ^ 0x9E3779B97F4A7C15u;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    suffix += letters[state % (sizeof letters - 1)];
  }
  return suffix;
}

// A new file beside the target, with the mode a new file gets (0666 less the
// umask), or -1.
int createTemporary(const std::string& target, std::string& temporary) {
  std::string::size_type slash = target.find_last_of('/');
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory + "." + name + "." + randomSuffix();
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST)
      return descriptor;
  }
  return -1;
}

} // namespace

AtomicFile::AtomicFile(const std::string& target) : cTarget(target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    cDirect = true;
    cDescriptor = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return;
  }
  cDescriptor = createTemporary(target, cTemporary);
  if (cDescriptor < 0)
    cTemporary.clear();
}

AtomicFile::~AtomicFile() {
  if (cFile != nullptr)
    std::fclose(cFile);
  else if (cDescriptor >= 0)
    ::close(cDescriptor);
  if (!cTemporary.empty())
    ::unlink(cTemporary.c_str());
}

std::FILE* AtomicFile::file() {
  if (cFile == nullptr && cDescriptor >= 0)
    cFile = ::fdopen(cDescriptor, "wb");
  return cFile;
}

std::size_t AtomicFile::write(const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (cDescriptor >= 0 && written < count) {
    ssize_t n = ::write(cDescriptor, next + written, count - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
  }
  if (written < count)
    cFailed = true;
  return written;
}

bool AtomicFile::commit() {
  if (cDescriptor < 0)
    return false;
  bool good = !cFailed;
  if (cFile != nullptr) {
    good = std::fflush(cFile) == 0 && !std::ferror(cFile) && good;
    good = std::fclose(cFile) == 0 && good;
    cFile = nullptr;
  } else {
    good = ::close(cDescriptor) == 0 && good;
  }
  cDescriptor = -1;
  if (cDirect)
    return good;
  if (good && ::rename(cTemporary.c_str(), cTarget.c_str()) == 0) {
    cTemporary.clear();
    return true;
  }
  return false;
}

} // namespace platform

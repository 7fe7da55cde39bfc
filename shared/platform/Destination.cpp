#include "Destination.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool gStartingRecorded = false;
std::vector<int> gStartingDescriptors; // sorted

// Whether the entry lies in the kernel's process file system, where
// /dev/stdout, /dev/fd/N and /proc/self/fd/N lead. Its links to open files
// name no file that could be replaced: a pipe's text is "pipe:[N]", and a
// file's is its name when opened, which may be gone or taken by another.
bool liesInProcessFiles(const std::string& directory) {
  struct statfs info;
  return ::statfs(directory.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

bool sameEntry(const struct stat& a, const std::string& name) {
  struct stat b;
  return ::stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor N that an entry of the process file system stands for when
// it is this process's own /proc/self/fd/N, however it was reached (/dev/fd,
// /proc/<own pid>, a link); -1 for any other entry.
int ownDescriptorOf(const std::string& directory, const std::string& name) {
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  struct stat info;
  if (::stat(directory.c_str(), &info) != 0 ||
      !(sameEntry(info, "/proc/self/fd") || sameEntry(info, "/proc/thread-self/fd")))
    return -1;
  return std::atoi(name.c_str());
}

Found followLinks(std::string& path, struct stat& info, int& descriptor) {
  for (int depth = 0; depth < 40; ++depth) {
    if (::lstat(path.c_str(), &info) != 0)
      return errno == ENOENT ? Found::nothing : Found::unusable;
    std::string::size_type slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    if (liesInProcessFiles(directory)) {
      descriptor = ownDescriptorOf(directory, path.substr(slash == std::string::npos ? 0 : slash + 1));
      if (descriptor < 0)
        return Found::processFile;
      // One of the program's own temporary files, say: writing there would
      // mix two outputs in one file.
      return isStartingDescriptor(descriptor) ? Found::ownDescriptor : Found::unusable;
    }
    if (!S_ISLNK(info.st_mode))
      return Found::file;
    std::vector<char> text(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256);
    ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) == text.size())
      return Found::unusable;
    std::string target(text.data(), static_cast<std::size_t>(length));
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return Found::unusable;
}

// The name a file that does not exist yet will have: its directory's own
// name, links and "." and ".." resolved, and its last part.
std::string resolvedName(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(directory.c_str(), nullptr);
  if (real == nullptr)
    return path;
  std::string resolved = real;
  std::free(real);
  return resolved + (resolved == "/" ? "" : "/") + last;
}

} // namespace

Found findDestination(const std::string& name, std::string& path, struct stat& info, int& descriptor) {
  path = name;
  return name.empty() ? Found::unusable : followLinks(path, info, descriptor);
}

std::string fileKey(const std::string& name) {
  std::string path;
  struct stat info;
  int descriptor = -1;
  switch (findDestination(name, path, info, descriptor)) {
  case Found::file:
    if (!S_ISREG(info.st_mode))
      return std::string();
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  case Found::nothing:
    return "name " + resolvedName(path);
  default:
    return std::string();
  }
}

void recordStartingDescriptors() {
  gStartingDescriptors.clear();
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr)
    return;
  const int own = ::dirfd(directory);
  while (const struct dirent* entry = ::readdir(directory)) {
    char* end = nullptr;
    long number = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && number >= 0 && number <= INT_MAX && number != own)
      gStartingDescriptors.push_back(static_cast<int>(number));
  }
  ::closedir(directory);
  std::sort(gStartingDescriptors.begin(), gStartingDescriptors.end());
  gStartingRecorded = true;
}

bool isStartingDescriptor(int descriptor) {
  return !gStartingRecorded ||
         std::binary_search(gStartingDescriptors.begin(), gStartingDescriptors.end(), descriptor);
}

int openForWriting(const std::string& name) {
  int descriptor;
  do
    descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

std::size_t writeAll(int descriptor, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < count) {
    ssize_t n = ::write(descriptor, next + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking open file that the parent handed us: its flags are
      // shared, so they stay; the bytes wait for room instead.
      struct pollfd ready = {descriptor, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
        break;
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  return written;
}

} // namespace platform

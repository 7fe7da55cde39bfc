#include "Destination.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

bool gStartingRecorded = false;
std::vector<int> gStartingDescriptors; // sorted

bool isStartingDescriptor(int descriptor) {
  return !gStartingRecorded ||
         std::binary_search(gStartingDescriptors.begin(), gStartingDescriptors.end(), descriptor);
}

// Whether the entry lies in the kernel's process file system, where
// /dev/stdout, /dev/fd/N and /proc/self/fd/N lead: on its device. Its links
// to open files name no file that could be replaced: a pipe's text is
// "pipe:[N]", and a file's is its name when opened, which may be gone or
// taken by another.
bool liesInProcessFiles(const struct stat& entry) {
  static struct stat processFiles;
  static const bool found = ::stat("/proc/self", &processFiles) == 0;
  return found && entry.st_dev == processFiles.st_dev;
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

std::string directoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The name a file that does not exist yet will have: its directory's own
// name, links and "." and ".." resolved, and its last part.
std::string resolvedName(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(directoryOf(path).c_str(), nullptr);
  if (real == nullptr)
    return path;
  std::string resolved = real;
  std::free(real);
  return resolved + (resolved == "/" ? "" : "/") + last;
}

Destination::Kind kindOf(const struct stat& info) {
  return S_ISREG(info.st_mode)    ? Destination::regularFile
         : S_ISDIR(info.st_mode)  ? Destination::directory
         : S_ISFIFO(info.st_mode) ? Destination::namedPipe
                                  : Destination::device;
}

void followLinks(Destination& found) {
  std::string& path = found.path;
  for (int depth = 0; depth < 40; ++depth) {
    if (::lstat(path.c_str(), &found.info) != 0) {
      found.kind = errno == ENOENT ? Destination::nothing : Destination::unusable;
      return;
    }
    std::string::size_type slash = path.find_last_of('/');
    if (liesInProcessFiles(found.info)) {
      found.descriptor = ownDescriptorOf(directoryOf(path), path.substr(slash == std::string::npos ? 0 : slash + 1));
      // One of the program's own temporary files, say: writing there would
      // mix two outputs in one file.
      found.kind = found.descriptor < 0                        ? Destination::processFile
                   : isStartingDescriptor(found.descriptor) ? Destination::ownDescriptor
                                                             : Destination::unusable;
      // Another process's open file is what it leads to: a file there is
      // checked as that file is.
      if (found.kind == Destination::processFile && ::stat(path.c_str(), &found.info) != 0)
        found.kind = Destination::unusable;
      return;
    }
    if (!S_ISLNK(found.info.st_mode)) {
      found.kind = kindOf(found.info);
      return;
    }
    std::vector<char> text(found.info.st_size > 0 ? static_cast<std::size_t>(found.info.st_size) + 1 : 256);
    ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) == text.size())
      return;
    std::string target(text.data(), static_cast<std::size_t>(length));
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
}

} // namespace

std::string identityOf(const struct stat& info) {
  return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

int openForWriting(const std::string& name) {
  int descriptor;
  do
    descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

Destination findDestination(const std::string& name) {
  Destination found;
  found.path = name;
  if (name.empty())
    return found;
  followLinks(found);
  struct stat open;
  if (found.kind == Destination::nothing)
    found.identity = "name " + resolvedName(found.path);
  else if (found.kind == Destination::ownDescriptor)
    found.identity = ::fstat(found.descriptor, &open) == 0 && S_ISREG(open.st_mode) ? identityOf(open) : "";
  else if (found.kind != Destination::unusable && (found.kind != Destination::processFile || found.isFile()))
    found.identity = identityOf(found.info);
  return found;
}

void recordStartingDescriptors() {
  if (gStartingRecorded)
    return;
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

} // namespace platform

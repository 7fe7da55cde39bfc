#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "EndingSignals.h"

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

// What the program has written to its standard output and error but not yet
// handed to the system, in C's streams and in C++'s.
void flushProgramOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

enum class Found { file, nothing, unusable, ownDescriptor, processFile };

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

// Follows links to the file they name and tells what is there; a link's text
// that is relative counts from the link's directory. At most 40 links, as the
// system allows. A link into the process file system is not followed: there
// the entry is one of this process's descriptors (ownDescriptor, its number
// in descriptor), or another of the kernel's (processFile).
Found followLinks(std::string& path, struct stat& info, int& descriptor) {
  for (int depth = 0; depth < 40; ++depth) {
    if (::lstat(path.c_str(), &info) != 0)
      return errno == ENOENT ? Found::nothing : Found::unusable;
    std::string::size_type slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    if (liesInProcessFiles(directory)) {
      descriptor = ownDescriptorOf(directory, path.substr(slash == std::string::npos ? 0 : slash + 1));
      return descriptor >= 0 ? Found::ownDescriptor : Found::processFile;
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
// umask), or -1. Its name is the target's, cut so that the whole fits in the
// longest name a directory takes (255 bytes).
int createTemporary(const std::string& target, std::string& temporary) {
  std::string::size_type slash = target.find_last_of('/');
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  name = name.substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory + "." + name + "." + randomSuffix();
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST)
      return descriptor;
  }
  return -1;
}

// The replacement of a file takes the file's owner and group where this
// process may give them, and its permission bits (after the owner, whose
// change would clear the set-id bits).
void takeOwnerAndMode(int descriptor, const struct stat& file) {
  if (file.st_uid != ::geteuid() || file.st_gid != ::getegid()) {
    if (::fchown(descriptor, file.st_uid, file.st_gid) != 0)
      (void)::fchown(descriptor, static_cast<uid_t>(-1), file.st_gid);
  }
  (void)::fchmod(descriptor, file.st_mode & 07777);
}

// A file that this user may not write is not replaced either, though its
// directory would allow it. Where the directory cannot take the temporary
// file, a file that may be written is written in place (direct).
int openReplacement(const std::string& target, const struct stat& info, std::string& temporary, bool& direct) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return -1;
  int descriptor = createTemporary(target, temporary);
  if (descriptor >= 0) {
    takeOwnerAndMode(descriptor, info);
    return descriptor;
  }
  temporary.clear();
  direct = true;
  return ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

// A device or a named pipe cannot be replaced, only written to. A pipe that
// no one reads fails to open rather than wait for a reader.
int openDevice(const std::string& target) {
  int descriptor = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0)
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// A file that another process holds open is opened through the name it was
// given, which the system resolves to the open file itself, and written in
// place: truncated where it is a regular file.
int openProcessFile(const std::string& name) {
  int descriptor = openDevice(name);
  struct stat info;
  if (descriptor >= 0 &&
      (::fstat(descriptor, &info) != 0 || (S_ISREG(info.st_mode) && ::ftruncate(descriptor, 0) != 0))) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// One of the program's own descriptors is written through a duplicate of it,
// never through a new open: a new open of a regular file would start at its
// beginning, beside the descriptor that the program's own messages go
// through, and would write what that descriptor may not. What the program
// has buffered for it goes first, then the output at the descriptor's
// position, as it would into a pipe; the shell's '>' has truncated already,
// '>>' appends. The descriptor itself stays open.
int duplicateOwnDescriptor(int descriptor) {
  int access = ::fcntl(descriptor, F_GETFL);
  if (access < 0 || ((access & O_ACCMODE) != O_WRONLY && (access & O_ACCMODE) != O_RDWR))
    return -1;
  flushProgramOutput();
  return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

Found findOutput(const std::string& name, std::string& path, struct stat& info, int& descriptor) {
  path = name;
  return name.empty() ? Found::unusable : followLinks(path, info, descriptor);
}

} // namespace

bool isStreamOutput(const std::string& name) {
  std::string path;
  struct stat info;
  int descriptor = -1;
  Found found = findOutput(name, path, info, descriptor);
  return found == Found::ownDescriptor || found == Found::processFile ||
         (found == Found::file && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

AtomicFile::AtomicFile(const std::string& target) {
  struct stat info;
  int own = -1;
  Found found = findOutput(target, cTarget, info, own);
  if (found == Found::unusable)
    return;
  if (found == Found::ownDescriptor) {
    cDirect = true;
    cDescriptor = duplicateOwnDescriptor(own);
  } else if (found == Found::processFile) {
    cDirect = true;
    cDescriptor = openProcessFile(target);
  } else if (found == Found::nothing) {
    // A new file; where its directory cannot take one, there is none.
    cDescriptor = createTemporary(cTarget, cTemporary);
  } else if (S_ISREG(info.st_mode)) {
    cDescriptor = openReplacement(cTarget, info, cTemporary, cDirect);
  } else if (!S_ISDIR(info.st_mode)) {
    cDirect = true;
    cDescriptor = openDevice(cTarget);
  }
  if (cDescriptor < 0)
    cTemporary.clear();
  if (!cTemporary.empty())
    cTemporarySlot = endingSignals::addTemporary(cTemporary);
}

AtomicFile::~AtomicFile() {
  if (cFile != nullptr)
    std::fclose(cFile);
  else if (cDescriptor >= 0)
    ::close(cDescriptor);
  if (!cTemporary.empty())
    ::unlink(cTemporary.c_str());
  endingSignals::removeTemporary(cTemporarySlot);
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
    // Forgotten only now: a signal before the rename still removes it.
    cTemporary.clear();
    endingSignals::removeTemporary(cTemporarySlot);
    cTemporarySlot = -1;
    return true;
  }
  return false;
}

} // namespace platform

#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Destination.h"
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
// longest name a directory takes (255 bytes). The name is recorded for the
// signal handlers before the file exists, so that no moment is left in which
// a signal would leave it behind.
int createTemporary(const std::string& target, std::string& temporary, int& slot) {
  std::string::size_type slash = target.find_last_of('/');
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  name = name.substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory + "." + name + "." + randomSuffix();
    slot = endingSignals::addTemporary(temporary);
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
      return descriptor;
    const int failure = errno;
    endingSignals::removeTemporary(slot);
    slot = -1;
    if (failure != EEXIST)
      return -1;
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
int openReplacement(const std::string& target, const struct stat& info, std::string& temporary, int& slot,
                    bool& direct) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return -1;
  int descriptor = createTemporary(target, temporary, slot);
  if (descriptor >= 0) {
    takeOwnerAndMode(descriptor, info);
    return descriptor;
  }
  temporary.clear();
  direct = true;
  return ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

// A device or a named pipe cannot be replaced, only written to. A named pipe
// that the run opened when it started (holdNamedPipes) is written through
// that descriptor.
int openDevice(const std::string& target, const struct stat& info) {
  if (S_ISFIFO(info.st_mode)) {
    int held = heldNamedPipe(info);
    if (held >= 0)
      return held;
  }
  return openForWriting(target);
}

// A file that another process holds open is opened through the name it was
// given, which the system resolves to the open file itself, and written in
// place: truncated where it is a regular file.
int openProcessFile(const std::string& name) {
  int descriptor = openForWriting(name);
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

// The stream of file(): every byte goes through AtomicFile::write, which
// waits for a descriptor that is not ready.
ssize_t writeThrough(void* file, const char* bytes, std::size_t count) {
  return static_cast<ssize_t>(static_cast<AtomicFile*>(file)->write(bytes, count));
}

} // namespace

bool isStream(const std::string& name) {
  std::string path;
  struct stat info;
  int descriptor = -1;
  Found found = findDestination(name, path, info, descriptor);
  return found == Found::ownDescriptor || found == Found::processFile ||
         (found == Found::file && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

AtomicFile::AtomicFile(const std::string& target) {
  struct stat info;
  int own = -1;
  Found found = findDestination(target, cTarget, info, own);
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
    cDescriptor = createTemporary(cTarget, cTemporary, cTemporarySlot);
  } else if (S_ISREG(info.st_mode)) {
    cDescriptor = openReplacement(cTarget, info, cTemporary, cTemporarySlot, cDirect);
  } else if (!S_ISDIR(info.st_mode)) {
    cDirect = true;
    cDescriptor = openDevice(cTarget, info);
  }
  if (cDescriptor < 0)
    cTemporary.clear();
}

AtomicFile::~AtomicFile() {
  if (cFile != nullptr)
    std::fclose(cFile);
  if (cDescriptor >= 0)
    ::close(cDescriptor);
  if (!cTemporary.empty())
    ::unlink(cTemporary.c_str());
  endingSignals::removeTemporary(cTemporarySlot);
}

std::FILE* AtomicFile::file() {
  if (cFile == nullptr && cDescriptor >= 0) {
    cookie_io_functions_t through = {nullptr, writeThrough, nullptr, nullptr};
    cFile = ::fopencookie(this, "w", through);
  }
  return cFile;
}

std::size_t AtomicFile::write(const void* bytes, std::size_t count) {
  std::size_t written = cDescriptor >= 0 ? writeAll(cDescriptor, bytes, count) : 0;
  if (written < count)
    cFailed = true;
  return written;
}

bool AtomicFile::commit() {
  if (cDescriptor < 0)
    return false;
  bool good = true;
  if (cFile != nullptr) {
    good = std::fflush(cFile) == 0 && !std::ferror(cFile);
    good = std::fclose(cFile) == 0 && good;
    cFile = nullptr;
  }
  good = !cFailed && good;
  good = ::close(cDescriptor) == 0 && good;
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

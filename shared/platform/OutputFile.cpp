#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EndingSignals.h"
#include "Program.h"
#include "RunFilesInternal.h"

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

// A new file beside the target, with the mode a new file gets (0666 less the
// umask), or -1 with errno set. Its name is the target's, cut so that the
// whole fits in the longest name a directory takes (255 bytes). The ending
// signals wait while it is made and recorded as open: a signal then finds it
// recorded exactly when it is this run's.
int createTemporary(const std::string& target, std::string& temporary, StreamTarget& written) {
  const std::string::size_type slash = target.find_last_of('/');
  const std::string directory = target.substr(0, slash == std::string::npos ? 0 : slash + 1);
  const std::string pattern = directory + "." + target.substr(directory.size(), 200) + ".XXXXXX";
  std::vector<char> path(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
  static const mode_t umaskNow = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  endingSignals::Held held;
  const int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
  if (descriptor >= 0) {
    temporary = path.data();
    written.descriptor = descriptor;
    runFiles::opened(written, temporary);
    (void)::fchmod(descriptor, 0666 & ~umaskNow);
  }
  return descriptor;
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

// Written in place (direct) only where the directory refuses the temporary
// file for lack of permission.
int openReplacement(const std::string& target, const struct stat& info, std::string& temporary,
                    StreamTarget& written, bool& direct) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return -1;
  int descriptor = createTemporary(target, temporary, written);
  if (descriptor >= 0) {
    takeOwnerAndMode(descriptor, info);
    return descriptor;
  }
  if (errno != EACCES && errno != EPERM)
    return -1;
  direct = true;
  return ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

// The name given, which the system resolves to the open file itself.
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

// Never a new open: one of a regular file would start at its beginning,
// beside the descriptor that the program's own messages go through, and
// would write what that descriptor may not. The shell's '>' has truncated
// already, '>>' appends.
int duplicateOwnDescriptor(int descriptor) {
  int access = ::fcntl(descriptor, F_GETFL);
  if (access < 0 || ((access & O_ACCMODE) != O_WRONLY && (access & O_ACCMODE) != O_RDWR))
    return -1;
  flushStandardStreams();
  return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

} // namespace

AtomicFile::AtomicFile(const std::string& target) {
  const Destination destination = runFiles::opening(target);
  cTarget = destination.path;
  int descriptor = -1;
  switch (destination.kind) {
  case Destination::ownDescriptor:
    cDirect = true;
    descriptor = duplicateOwnDescriptor(destination.descriptor);
    break;
  case Destination::processFile:
    cDirect = true;
    descriptor = openProcessFile(target);
    break;
  case Destination::nothing:
    // A new file; where its directory cannot take one, there is none.
    descriptor = createTemporary(cTarget, cTemporary, cWritten);
    break;
  case Destination::regularFile:
    descriptor = openReplacement(cTarget, destination.info, cTemporary, cWritten, cDirect);
    break;
  case Destination::namedPipe:
    cDirect = true;
    descriptor = runFiles::openNamedPipe(destination);
    break;
  case Destination::device:
    cDirect = true;
    descriptor = openForWriting(cTarget);
    break;
  case Destination::directory:
  case Destination::unusable:
    break;
  }
  if (descriptor < 0)
    return;
  if (cTemporary.empty()) {
    cWritten.descriptor = descriptor;
    runFiles::opened(cWritten, "");
  }
  // Without its stream the file is not open; the destructor closes it.
  cFile = openWaitingStream(cWritten);
}

AtomicFile::~AtomicFile() {
  if (cFile != nullptr)
    std::fclose(cFile);
  if (cWritten.descriptor >= 0)
    ::close(cWritten.descriptor);
  if (!cTemporary.empty())
    ::unlink(cTemporary.c_str());
  runFiles::closed(cWritten);
}

bool AtomicFile::commit() {
  if (cFile == nullptr)
    return false;
  bool good = std::fflush(cFile) == 0 && !std::ferror(cFile);
  good = std::fclose(cFile) == 0 && good;
  cFile = nullptr;
  good = !cWritten.failed && good;
  good = ::close(cWritten.descriptor) == 0 && good;
  cWritten.descriptor = -1;
  if (!cDirect) {
    if (!good || ::rename(cTemporary.c_str(), cTarget.c_str()) != 0)
      return false;
    // Forgotten only now: a signal before the rename still removes it.
    cTemporary.clear();
  }
  runFiles::closed(cWritten);
  return good;
}

} // namespace platform

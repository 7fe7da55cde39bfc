#include "WaitingStream.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

ssize_t writeToTarget(void* cookie, const char* bytes, std::size_t count) {
  StreamTarget& target = *static_cast<StreamTarget*>(cookie);
  if (target.holding) {
    target.held.append(bytes, count);
    return static_cast<ssize_t>(count);
  }
  std::size_t written = target.descriptor >= 0 ? writeAll(target.descriptor, bytes, count) : 0;
  target.reached += written;
  if (written < count)
    target.failed = true;
  return static_cast<ssize_t>(written);
}

// Only the question where the stream stands is answered: a failed write
// leaves it behind the last byte that reached the file.
int positionOfTarget(void* cookie, off64_t* offset, int whence) {
  if (whence != SEEK_CUR || *offset != 0) {
    errno = ESPIPE;
    return -1;
  }
  *offset = static_cast<off64_t>(static_cast<StreamTarget*>(cookie)->reached);
  return 0;
}

} // namespace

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

void letGo(StreamTarget& target) {
  target.holding = false;
  writeToTarget(&target, target.held.data(), target.held.size());
  target.held.clear();
}

std::FILE* openWaitingStream(StreamTarget& target) {
  cookie_io_functions_t through = {nullptr, writeToTarget, positionOfTarget, nullptr};
  return ::fopencookie(&target, "w", through);
}

} // namespace platform

#ifndef OSTREL_PLATFORM_WAITINGSTREAM_H
#define OSTREL_PLATFORM_WAITINGSTREAM_H

// Inside the platform layer: the one way every byte leaves the programs, for
// their outputs and their standard output and error alike.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Writes all the bytes, or as many as the descriptor takes before it fails:
// an interrupted write goes on, and a descriptor that is not ready (one
// whose open file is non-blocking) is waited for. Returns how many arrived.
std::size_t writeAll(int descriptor, const void* bytes, std::size_t count);

// Where a waiting stream writes: its descriptor, how many bytes reached it,
// and whether a write failed. While it holds, the bytes are kept, to be
// written when it lets them go (letGo).
struct StreamTarget {
  int descriptor = -1;
  uint64_t reached = 0;
  bool failed = false;
  bool holding = false;
  std::string held;
};
void letGo(StreamTarget& target);

// A C stream whose writes go through writeAll to the target, which must live
// as long as the stream. Its position (ftello) is the count of bytes that
// reached the descriptor. Null when it cannot be made.
std::FILE* openWaitingStream(StreamTarget& target);

} // namespace platform

#endif

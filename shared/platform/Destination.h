#ifndef OSTREL_PLATFORM_DESTINATION_H
#define OSTREL_PLATFORM_DESTINATION_H

// Inside the platform layer: where a file name leads, and the descriptors the
// program was started with.

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace platform {

enum class Found { file, nothing, unusable, ownDescriptor, processFile };

// Follows the links of name to the file they lead to and tells what is there:
// path becomes the name reached, info its status (lstat). A link's text that
// is relative counts from the link's directory; at most 40 links, as the
// system allows. A link into the process file system is not followed: there
// the entry is one of the descriptors this program was started with
// (ownDescriptor, its number in descriptor), one it opened itself (unusable),
// or another of the kernel's (processFile). An empty name is unusable.
Found findDestination(const std::string& name, std::string& path, struct stat& info, int& descriptor);

// A key that two names share exactly when they lead to the same file: its
// device and inode where it exists, its resolved name where it does not
// (nothing there yet). Empty for a stream, a directory, or a name that leads
// nowhere usable: those are never the same file as another.
std::string fileKey(const std::string& name);

// Records the descriptors open now, when the program starts; only these are
// its own. Until it is called, every open descriptor counts as one.
void recordStartingDescriptors();
bool isStartingDescriptor(int descriptor);

// Opens a file to write as any program does: a named pipe waits for its
// reader. -1 when it cannot be opened.
int openForWriting(const std::string& name);

// Writes all the bytes, or as many as the descriptor takes before it fails:
// an interrupted write goes on, and a descriptor that is not ready (one
// whose open file is non-blocking) is waited for. Returns how many arrived.
std::size_t writeAll(int descriptor, const void* bytes, std::size_t count);

// The descriptor of a named pipe that the run opened when it started
// (holdNamedPipes), duplicated; -1 when it holds none for that pipe.
int heldNamedPipe(const struct stat& pipe);

// Inputs record themselves here as they are opened (RunFiles.cpp).
void noteInput(int descriptor);

} // namespace platform

#endif

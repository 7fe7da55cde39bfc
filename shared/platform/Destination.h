#ifndef OSTREL_PLATFORM_DESTINATION_H
#define OSTREL_PLATFORM_DESTINATION_H

// Inside the platform layer: where a file name leads, found once and then
// used both for the checks of a run and for the open.

#include <string>
#include <sys/stat.h>

namespace platform {

struct Destination {
  enum Kind {
    regularFile,
    nothing,       // no file yet: an output there is a new file
    directory,
    namedPipe,
    device,        // a terminal or another device, a socket
    ownDescriptor, // one of the descriptors the program was started with
    processFile,   // another process's open file (/proc/<other pid>/fd/N); info is that file's
    unusable       // an empty name, a loop of links, a descriptor the program opened itself
  };

  Kind kind = unusable;
  std::string path;   // the name reached, links followed
  struct stat info{}; // its status, where something exists there
  int descriptor = -1; // the number of an own descriptor
  // The one key of a file's identity, shared by two names exactly when they
  // lead to the same file: its device and inode where it exists, its
  // resolved name where it does not exist yet; an own descriptor's is the
  // regular file it is open on. Empty for a name that leads to no file of
  // its own (an own descriptor on a stream, another process's stream, an
  // unusable name).
  std::string identity;

  // A stream keeps every write that reaches it instead of being replaced by
  // each complete file, and no output may be named after one.
  bool isStream() const {
    return kind == namedPipe || kind == device || kind == ownDescriptor ||
           (kind == processFile && !S_ISREG(info.st_mode));
  }
  // Only files can be replaced by another output or be an input of the run.
  bool isFile() const {
    return kind == regularFile || kind == nothing || (kind == processFile && S_ISREG(info.st_mode));
  }
  // One of the program's own descriptors open on a file is that file to the
  // inputs and to an output that replaces it.
  bool onFile() const { return isFile() || (kind == ownDescriptor && !identity.empty()); }
};

// Follows the links of name to what they lead to. A link's text that is
// relative counts from the link's directory; at most 40 links, as the system
// allows. A link into the process file system is not followed: there the
// entry is one of the descriptors the program was started with, one it
// opened itself (unusable), or another of the kernel's (processFile).
Destination findDestination(const std::string& name);

// The identity key of an existing file.
std::string identityOf(const struct stat& info);

// Opens what a name leads to for writing, as any program does: a named pipe
// waits for its reader. -1 when it cannot be opened.
int openForWriting(const std::string& name);

// The descriptors open when the program started (startProgram) are its own;
// until they are recorded, every open descriptor counts as one.
void recordStartingDescriptors();

} // namespace platform

#endif

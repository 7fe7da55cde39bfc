#ifndef OSTREL_TESTS_WORKINGDIRECTORY_H
#define OSTREL_TESTS_WORKINGDIRECTORY_H

#include <string>

// The process works in a directory while the object lives, and goes back to
// where it was when it goes. A test names its files relative to it where the
// name lands in a field of fixed width (the name of a COD file or of a source,
// the address of a socket), so that no TMPDIR is too long for the field. A
// test program runs one test at a time, so no other test sees the change.
class WorkingDirectory {
public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
  std::string cFormer;
};

#endif

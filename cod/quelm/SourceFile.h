#ifndef OSTREL_COD_SOURCEFILE_H
#define OSTREL_COD_SOURCEFILE_H

#include <cstdio>
#include <string>

// A source file read line by line for the listing.
class SourceFile {
public:
  // The listing shows at most this many characters of a line.
  static const std::size_t MaxLineLength = 1023;

  SourceFile() : cFile(nullptr) {}
  ~SourceFile() { close(); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Only a regular file is opened: a device or a pipe named as a source
  // could block the listing or feed it without end.
  bool open(const std::string& name);
  void close();

  // The next line without its line end and one "\r" before it, cut to
  // MaxLineLength characters and at a NUL byte; the rest of a longer line is
  // skipped. False at the end of the file.
  bool readLine(std::string& line);

private:
  std::FILE* cFile;
};

#endif

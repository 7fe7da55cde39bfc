#include "SourceFile.h"

#include "InputFile.h"

bool SourceFile::open(const std::string& name) {
  close();
  cFile = platform::openInputFile(name);
  return cFile != nullptr;
}

void SourceFile::close() {
  if (cFile != nullptr)
    std::fclose(cFile);
  cFile = nullptr;
}

bool SourceFile::readLine(std::string& line) {
  line.clear();
  if (cFile == nullptr)
    return false;
  // One character beyond the limit is kept, so that a "\r" ending a line of
  // MaxLineLength characters can still be dropped.
  const std::size_t kept = MaxLineLength + 1;
  std::size_t length = 0;
  bool endsInReturn = false;
  int c;
  while ((c = std::getc(cFile)) != EOF && c != '\n') {
    ++length;
    endsInReturn = c == '\r';
    if (line.size() < kept)
      line.push_back(static_cast<char>(c));
  }
  if (c == EOF && length == 0)
    return false;
  if (endsInReturn && length <= kept)
    line.pop_back();
  if (line.size() > MaxLineLength)
    line.resize(MaxLineLength);
  std::string::size_type nul = line.find('\0');
  if (nul != std::string::npos)
    line.erase(nul);
  return true;
}

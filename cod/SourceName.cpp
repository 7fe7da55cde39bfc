/*
 * Builds, copies, stores and prints fixed-size source name entries. A length byte loaded from a
 * block is kept unchecked, so the code that uses it to reach into the name, copying and printing,
 * limits it to the field itself.
 */
#include "SourceName.h"

#include <cstring>
#include <iomanip>

#include "Block.h"
#include "Invariant.h"
#include "TextField.h"

SourceName::SourceName() : FileNameLen(0) { std::memset(FileName, 0, sizeof FileName); }

SourceName::SourceName(const std::string& name) {
  // The test is strict: 62 characters pass and 63 fail, so at least one zero byte follows the name
  // in the field.
  INVARIANT(name.size() < static_cast<std::size_t>(MAX_LENGTH));
  setText(FileNameLen, FileName, name);
}

SourceName::SourceName(const SourceName& other) { init(other); }

SourceName& SourceName::operator=(const SourceName& other) {
  if (&other != this)
    init(other);
  return *this;
}

void SourceName::init(const SourceName& other) {
  // Limits the copy, not the stored length: 100 copies 63 characters and -1 copies none, while
  // FileNameLen is taken over unchanged.
  int count = other.FileNameLen < 0 ? 0 : (other.FileNameLen > MAX_LENGTH ? MAX_LENGTH : other.FileNameLen);
  std::memset(FileName, 0, sizeof FileName);
  std::memcpy(FileName, other.FileName, static_cast<std::size_t>(count));
  FileNameLen = other.FileNameLen;
}

void SourceName::store(unsigned char* at) const {
  at[0] = static_cast<unsigned char>(FileNameLen);
  std::memcpy(at + 1, FileName, sizeof FileName);
}

void SourceName::load(const unsigned char* at) {
  FileNameLen = static_cast<int8_t>(at[0]);
  std::memcpy(FileName, at + 1, sizeof FileName);
}

void SourceName::maker(const Block& block, void (*hook)(void*, SourceName&), void* context) {
  for (int offset = 0; offset + Size <= Block::Size; offset += Size) {
    // The hook is not told the slot, so its count of calls equals the file number only while no
    // empty entry came before.
    if (block.Bytes[offset] == 0)
      continue;
    SourceName record;
    record.load(block.Bytes + offset);
    hook(context, record);
  }
}

void SourceName::print(std::ostream& os) const {
  os << "SourceName: " << "   FileNameLen=" << std::setw(3) << static_cast<int>(FileNameLen)
     << ",  FileName=" << fieldText(FileNameLen, FileName, sizeof FileName) << '\n';
}

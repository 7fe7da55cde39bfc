/*
 * Converts line records to and from their six stored bytes. load mirrors store offset by offset,
 * so the two must change together, and maker runs load over a block and passes the records that
 * are not empty to a hook.
 */
#include "LineInfo.h"

#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "StringHelpers.h"

LineInfo::LineInfo() : FileNum(0), Flags(0), Line(0), CodeAddress(0) {}

LineInfo::LineInfo(int8_t fileNum, unsigned char flags, int16_t line, int16_t codeAddress)
    : FileNum(fileNum), Flags(flags), Line(line), CodeAddress(codeAddress) {}

LineInfo::LineInfo(const LineInfo& other) { init(other); }

LineInfo& LineInfo::operator=(const LineInfo& other) {
  if (&other != this)
    init(other);
  return *this;
}

void LineInfo::init(const LineInfo& other) {
  FileNum = other.FileNum;
  Flags = other.Flags;
  Line = other.Line;
  CodeAddress = other.CodeAddress;
}

void LineInfo::store(unsigned char* at) const {
  at[0] = static_cast<unsigned char>(FileNum);
  at[1] = Flags;
  storeLittle16(at + 2, Line);
  storeLittle16(at + 4, CodeAddress);
}

void LineInfo::load(const unsigned char* at) {
  FileNum = static_cast<int8_t>(at[0]);
  Flags = at[1];
  Line = loadLittle16(at + 2);
  CodeAddress = loadLittle16(at + 4);
}

void LineInfo::maker(const Block& block, void (*hook)(void*, LineInfo&), void* context) {
  for (int offset = 0; offset + Size <= Block::Size; offset += Size) {
    LineInfo record;
    record.load(block.Bytes + offset);
    // An empty entry is skipped, not taken as the end, so records after a gap are still read.
    if (record.FileNum == 0 && record.Line == 0 && record.CodeAddress == 0)
      continue;
    hook(context, record);
  }
}

void LineInfo::print(std::ostream& os) const {
  // FileNum is widened because an int8_t would print as a character; CodeAddress goes through
  // uint16_t so that 0x8000 and above is not sign-extended.
  os << "LineInfo: " << "   FileNum=" << std::setw(3) << static_cast<int>(FileNum)
     << ",  Flags=" << std::setw(4) << hexPrint(Flags, 1) << ",  Line=" << std::setw(5) << Line
     << ",  CodeAddress=" << std::setw(5) << hexPrint(static_cast<uint16_t>(CodeAddress), 2) << '\n';
}

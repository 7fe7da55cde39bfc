// Fill sections: every free hole of a CODEPAGE region with a FILL value
// becomes a code section ".fill_<n>" whose bytes repeat the FILL pattern as
// 16-bit words, low byte first.
#include <iostream>
#include <set>
#include <vector>

#include "Debug.h"
#include "Error.h"
#include "Invariant.h"
#include "Linker.h"
#include "StringHelpers.h"

namespace {

const uint64_t kLargestSection = 0xFFFFFFFF;

struct Hole {
  std::string memName;
  uint32_t start;
  uint32_t end;
};

void collectHole(void* context, const std::string& memName, uint32_t start, uint32_t end, const std::string&) {
  static_cast<std::vector<Hole>*>(context)->push_back(Hole{memName, start, end});
}

std::string fillScnName(int number) { return ".fill_" + std::to_string(number); }

// The command-file reader has padded the digits of this form to whole words.
bool isHexForm(const std::string& fill) { return fill.size() > 2 && (fill[1] == 'x' || fill[1] == 'X'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The leading hexadecimal digits of a group; none read as 0.
uint32_t leadingHex(const std::string& group) {
  uint32_t value = 0;
  for (char c : group) {
    int digit = hexDigit(c);
    if (digit < 0)
      break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

void putWord(unsigned char* at, uint32_t word) {
  at[0] = static_cast<unsigned char>(word & 0xFF);
  at[1] = static_cast<unsigned char>((word >> 8) & 0xFF);
}

// Returns the pattern's length in bytes.
uint64_t fillHexForm(Data& data, const std::string& fill) {
  INVARIANT((fill.length() - 2) % 4 == 0);
  std::vector<std::string> groups;
  for (std::string::size_type at = 2; at < fill.size(); at += 4)
    groups.push_back(fill.substr(at, 4));
  std::vector<std::string>::size_type group = 0;
  uint32_t i = 0;
  for (; data.size() - i >= 2; i += 2) {
    putWord(data.bytes() + i, leadingHex(groups[group]));
    group = (group + 1) % groups.size();
  }
  // A last odd byte takes the low byte of the group that comes next.
  if (i < data.size())
    data.bytes()[i] = static_cast<unsigned char>(leadingHex(groups[group].substr(2, 2)));
  return 2 * groups.size();
}

uint64_t fillDecimalForm(Data& data, const std::string& fill) {
  uint32_t word = str2ul(fill) & 0xFFFF;
  uint32_t i = 0;
  for (; data.size() - i >= 2; i += 2)
    putWord(data.bytes() + i, word);
  if (i < data.size())
    data.bytes()[i] = static_cast<unsigned char>(word & 0xFF);
  return 2;
}

} // namespace

// The holes are named and measured before the first fill section is made, so
// a link that cannot have them fails with the executable untouched.
bool Linker::buildOutputHoles(std::string& err) {
  std::vector<Hole> holes;
  for (const Memory& page : cCodePage)
    page.fillHoles(&collectHole, &holes);

  std::set<std::string> sections;
  for (const std::pair<const int, std::string>& section : cOutput.cScnNum)
    sections.insert(section.second);
  uint64_t totalBytes = 0;
  int number = cFillScnCount;
  for (const Hole& hole : holes) {
    std::string name = fillScnName(++number);
    if (sections.count(name) != 0) {
      err = "the fill section of memory '" + hole.memName + "' at " + hexPrint(hole.start, 4) + " would be named '" +
            name + "', the name of a section of the link.";
      return false;
    }
    totalBytes += (static_cast<uint64_t>(hole.end) - hole.start + 1) * bytesPerLocation(rom);
    if (totalBytes > kLargestSection) {
      err = "the fill sections of memory '" + hole.memName + "' are larger than an executable can hold.";
      return false;
    }
  }

  cOutputStringOffsets = Coff::stringOffsets(cOutput.cStrTbl);
  for (const Memory& page : cCodePage)
    page.fillHoles(&Linker::fillCB, this);
  return true;
}

void Linker::fillCB(void* context, const std::string& memName, uint32_t start, uint32_t end,
                    const std::string& fill) {
  static_cast<Linker*>(context)->buildOutputHole(memName, start, end, fill);
}

void Linker::buildOutputHole(const std::string& memName, uint32_t start, uint32_t end, const std::string& fill) {
  std::string name = fillScnName(++cFillScnCount);
  cOutput.cScnNum[static_cast<int>(cOutput.cScnNum.size()) + 1] = name;

  uint64_t byteCount = (static_cast<uint64_t>(end) - start + 1) * bytesPerLocation(rom);
  INVARIANT(byteCount <= kLargestSection);
  Data& data = cOutput.cRawData[name];
  data = Data(static_cast<uint32_t>(byteCount));
  uint64_t patternLength = isHexForm(fill) ? fillHexForm(data, fill) : fillDecimalForm(data, fill);
  if (byteCount % patternLength != 0)
    Error::report(Error::warning, "Linker::buildOutputHole()",
                  "Fill pattern for memory '" + memName + "' doesn't divide evenly into\n"
                      "          unused program locations.  Last value was truncated.",
                  false);

  if (name.size() > 8)
    appendOutputString(name);
  scnhdr& hdr = cOutput.cScnHdr[name];
  Coff::setName(hdr, cOutputStringOffsets, name);
  hdr.s_paddr = start;
  hdr.s_vaddr = 0;
  Coff::setScnFlags(hdr, Coff::code, false, false, false);

  if (Debug("Linker::buildOutputHole"))
    std::cout << "Linker::buildOutputHole() - start=" << hexPrint(start, 4) << " end=" << hexPrint(end, 4)
              << " fill=" << fill << std::endl;
}

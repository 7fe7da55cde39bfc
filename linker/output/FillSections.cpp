// Fill sections: every free hole of a CODEPAGE region with a FILL value
// becomes a code section ".fill_<n>" whose bytes repeat the FILL pattern as
// 16-bit words, low byte first.
#include <algorithm>
#include <cstring>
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
const uint64_t kLargestFile = 0xFFFFFFFF; // every pointer of the executable is 32-bit
const uint64_t kSectionHeaderLength = 40;

struct Hole {
  std::string memName;
  uint32_t start;
  uint32_t end;
  std::string fill;
};

void collectHole(void* context, const std::string& memName, uint32_t start, uint32_t end, const std::string& fill) {
  static_cast<std::vector<Hole>*>(context)->push_back(Hole{memName, start, end, fill});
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

} // namespace

// A FILL text read once: its words, each stored low byte first, and for each
// word the byte that a last odd byte takes when that word comes next. In the
// hexadecimal form that byte is read from the group's last two characters on
// their own, which differs from the word's low byte when the group holds
// other characters than digits.
struct FillPattern {
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> oddBytes;
};

namespace {

FillPattern readFillPattern(const std::string& fill) {
  FillPattern pattern;
  auto addWord = [&](uint32_t word, uint32_t oddByte) {
    pattern.bytes.push_back(static_cast<unsigned char>(word & 0xFF));
    pattern.bytes.push_back(static_cast<unsigned char>((word >> 8) & 0xFF));
    pattern.oddBytes.push_back(static_cast<unsigned char>(oddByte & 0xFF));
  };
  if (isHexForm(fill)) {
    INVARIANT((fill.length() - 2) % 4 == 0);
    for (std::string::size_type at = 2; at < fill.size(); at += 4) {
      const std::string group = fill.substr(at, 4);
      addWord(leadingHex(group), leadingHex(group.substr(2, 2)));
    }
  } else {
    uint32_t word = str2ul(fill) & 0xFFFF;
    addWord(word, word);
  }
  return pattern;
}

// Byte j of the data is byte j mod L of the pattern; a last odd byte takes
// the odd byte of the word that would come next.
void fillData(Data& data, const FillPattern& pattern) {
  const uint64_t size = data.size();
  const uint64_t length = pattern.bytes.size();
  const uint64_t whole = size - size % 2;
  unsigned char* bytes = data.bytes();
  const uint64_t first = std::min(length, whole);
  std::copy(pattern.bytes.begin(), pattern.bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes);
  // The filled part doubles with each copy, always a whole number of patterns.
  for (uint64_t filled = first; filled < whole;) {
    uint64_t count = std::min(filled, whole - filled);
    std::memcpy(bytes + filled, bytes, count);
    filled += count;
  }
  if (whole < size)
    bytes[whole] = pattern.oddBytes[(whole / 2) % pattern.oddBytes.size()];
}

} // namespace

// The holes are named and measured before the first fill section is made, so
// a link that cannot have them fails with the executable untouched and
// without making gigabytes of fill data for a mistyped region end.
bool Linker::buildOutputHoles(std::string& err) {
  std::vector<Hole> holes;
  for (const Memory& page : cCodePage)
    page.fillHoles(&collectHole, &holes);

  std::set<std::string> sections;
  for (const std::pair<const int, std::string>& section : cOutput.cScnNum)
    sections.insert(section.second);
  uint64_t totalBytes = 0;
  uint64_t fileBytes = 0;
  int number = cFillScnCount;
  for (const Hole& hole : holes) {
    std::string name = fillScnName(++number);
    if (sections.count(name) != 0) {
      err = "the fill section of memory '" + hole.memName + "' at " + hexPrint(hole.start, 4) + " would be named '" +
            name + "', the name of a section of the link.";
      return false;
    }
    const uint64_t bytes = (static_cast<uint64_t>(hole.end) - hole.start + 1) * bytesPerLocation(rom);
    totalBytes += bytes;
    if (totalBytes > kLargestSection) {
      err = "the fill sections of memory '" + hole.memName + "' are larger than an executable can hold.";
      return false;
    }
    fileBytes += kSectionHeaderLength + bytes + (name.size() > 8 ? name.size() + 1 : 0);
  }
  // The writer's own limit, checked here before the data is made.
  if (cOutput.size() + fileBytes > kLargestFile) {
    err = "Coff file '" + cOutput.cFileName + "' is larger than a file can hold.";
    return false;
  }

  cOutputStringOffsets = Coff::stringOffsets(cOutput.cStrTbl);
  // Each region's FILL text is read once, for all its holes.
  const std::string* lastFill = nullptr;
  FillPattern pattern;
  for (const Hole& hole : holes) {
    if (lastFill == nullptr || *lastFill != hole.fill)
      pattern = readFillPattern(hole.fill);
    lastFill = &hole.fill;
    buildOutputHole(hole.memName, hole.start, hole.end, hole.fill, pattern);
  }
  return true;
}

void Linker::buildOutputHole(const std::string& memName, uint32_t start, uint32_t end, const std::string& fill) {
  buildOutputHole(memName, start, end, fill, readFillPattern(fill));
}

void Linker::buildOutputHole(const std::string& memName, uint32_t start, uint32_t end, const std::string& fill,
                             const FillPattern& pattern) {
  std::string name = fillScnName(++cFillScnCount);
  cOutput.cScnNum[static_cast<int>(cOutput.cScnNum.size()) + 1] = name;

  uint64_t byteCount = (static_cast<uint64_t>(end) - start + 1) * bytesPerLocation(rom);
  INVARIANT(byteCount <= kLargestSection);
  Data& data = cOutput.cRawData[name];
  data = Data(static_cast<uint32_t>(byteCount));
  fillData(data, pattern);
  if (byteCount % pattern.bytes.size() != 0)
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

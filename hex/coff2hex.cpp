#include "coff2hex.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "Error.h"
#include "Invariant.h"
#include "FileInfo.h"
#include "StringHelpers.h"

void AddrRange::print(std::ostream& os) const {
  os << "AddrRange:  cStart=" << hexPrint(cStart, 4) << "cEnd=" << hexPrint(cEnd, 4) << std::endl;
}

bool coff2hex::isValidAddr(uint64_t addr, const std::list<AddrRange>& ranges) {
  for (const AddrRange& range : ranges)
    if (range.contains(addr))
      return true;
  return false;
}

// Only the program memory width matters here: it gives the bytes per word.
// The processor code is not looked up, so an executable for a processor that
// the table does not know converts as long as its width is one of the four.
bool coff2hex::checkTarget(const Coff& coff) {
  std::ostringstream message;
  if (coff.cFileHdr.f_opthdr != OPTHDR_SIZE) {
    message << "Coff file '" << coff.cFileName << "' has no optional file header; its program memory width is unknown."
            << std::ends;
  } else {
    uint32_t width = coff.cOptHdr.rom_width_bits;
    if (width == 8 || width == 12 || width == 14 || width == 16)
      return true;
    message << "Coff file '" << coff.cFileName << "' has the unsupported program memory width " << width << "."
            << std::ends;
  }
  Error::report(Error::error, "coff2hex::checkTarget()", message, false);
  return false;
}

// A byte address that a HEX file cannot hold (above 4 GB) would wrap silently.
bool coff2hex::addRange(const std::string& name, uint64_t byteAddress, Data bytes) {
  if (byteAddress + bytes.size() - 1 > 0xFFFFFFFFull) {
    std::ostringstream message;
    message << "Section '" << name << "' lies beyond the byte addresses of a hex file." << std::ends;
    Error::report(Error::error, "coff2hex::transform()", message, false);
    return false;
  }
  cRanges.push_back(HexRange(static_cast<uint32_t>(byteAddress), std::move(bytes)));
  return true;
}

namespace {

// On 16-bit words a section of odd length is made whole words by one more
// byte. Where another section holds the byte at that address (only where
// sections overlap), the added byte is that section's, so that no address of
// the HEX file gets two different values. On 8-bit program memory every byte
// is a whole location: nothing is added.
Data paddedToWords(const Data& bytes, uint32_t bytesPerWord, uint8_t pad) {
  Data copy(bytes);
  if (copy.size() % bytesPerWord != 0)
    copy.append(Data(1, reinterpret_cast<const char*>(&pad)));
  return copy;
}

// The byte that the code and ROM-data sections hold at a byte address, 0 where
// none does; of overlapping sections the one that starts last, whose record a
// HEX file gives last.
class ProgramBytes {
public:
  void add(uint64_t byteAddress, const Data& bytes) { cSections.emplace_back(byteAddress, &bytes); }
  void sort() {
    std::stable_sort(cSections.begin(), cSections.end(),
                     [](const Section& a, const Section& b) { return a.first < b.first; });
  }
  uint8_t at(uint64_t byteAddress) const {
    auto after = std::upper_bound(cSections.begin(), cSections.end(), byteAddress,
                                  [](uint64_t address, const Section& section) { return address < section.first; });
    for (auto it = std::make_reverse_iterator(after); it != cSections.rend(); ++it)
      if (byteAddress - it->first < it->second->size())
        return it->second->bytes()[byteAddress - it->first];
    return 0;
  }

private:
  using Section = std::pair<uint64_t, const Data*>;
  std::vector<Section> cSections; // by start address
};

} // namespace

bool coff2hex::addWholeSection(const std::string& name, uint64_t byteAddress, uint32_t bytesPerWord,
                               const Data& bytes, uint8_t pad) {
  return addRange(name, byteAddress, paddedToWords(bytes, bytesPerWord, pad));
}

// Walks the section one location at a time (two bytes on 16-bit words, one on
// 8-bit program memory); each run of locations whose addresses lie in a range
// becomes one HEX range. A run never continues into the next section.
bool coff2hex::addSelectedRuns(const std::string& name, uint32_t paddr, uint32_t bytesPerWord, const Data& bytes,
                               const std::list<AddrRange>& ranges, uint8_t pad) {
  Data copy = paddedToWords(bytes, bytesPerWord, pad);
  const char* data = reinterpret_cast<const char*>(copy.bytes());
  bool open = false;
  uint64_t runStart = 0;
  uint32_t runOffset = 0;
  for (uint32_t o = 0; o < bytes.size(); o += bytesPerWord) {
    uint64_t a = uint64_t(paddr) + o / bytesPerWord;
    bool selected = isValidAddr(a, ranges);
    if (selected && !open) {
      open = true;
      runStart = a;
      runOffset = o;
    } else if (!selected && open) {
      open = false;
      if (!addRange(name, runStart * bytesPerWord, Data(o - runOffset, data + runOffset)))
        return false;
    }
  }
  if (open)
    return addRange(name, runStart * bytesPerWord, Data(copy.size() - runOffset, data + runOffset));
  return true;
}

std::string coff2hex::baseName(const std::string& coffFileName) {
  FileInfo info(coffFileName);
  return info.besideName(info.basename());
}

Hex* coff2hex::transform(Coff& coff, std::list<AddrRange>& ranges) {
  uint32_t bytesPerWord = (coff.cOptHdr.rom_width_bits + 7) / 8;
  INVARIANT(bytesPerWord == 1 || bytesPerWord == 2);
  struct Candidate {
    std::string name;
    uint32_t paddr;
    const Data* bytes;
  };
  std::vector<Candidate> candidates;
  ProgramBytes program;
  for (const auto& entry : coff.cScnHdr) {
    Coff::ScnType type = Coff::getScnType(entry.second);
    if (type != Coff::code && type != Coff::romdata)
      continue;
    auto raw = coff.cRawData.find(entry.first);
    if (raw == coff.cRawData.end() || raw->second.size() == 0)
      continue;
    candidates.push_back({entry.first, entry.second.s_paddr, &raw->second});
    program.add(uint64_t(entry.second.s_paddr) * bytesPerWord, raw->second);
  }
  program.sort();
  for (const Candidate& section : candidates) {
    const uint64_t byteAddress = uint64_t(section.paddr) * bytesPerWord;
    const uint8_t pad = program.at(byteAddress + section.bytes->size());
    bool added = ranges.empty()
                     ? addWholeSection(section.name, byteAddress, bytesPerWord, *section.bytes, pad)
                     : addSelectedRuns(section.name, section.paddr, bytesPerWord, *section.bytes, ranges, pad);
    if (!added)
      return nullptr;
  }
  if (!ranges.empty() && cRanges.empty())
    return nullptr;
  cFileBaseName = baseName(coff.cFileName);
  return this;
}

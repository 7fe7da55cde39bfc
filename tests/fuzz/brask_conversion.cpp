// Arbitrary bytes as an executable for brask, with address ranges taken from
// the input: checked, converted, and written in all three HEX formats into a
// private directory. Nothing may crash, hang, leak or read out of bounds; every
// file written must be well-formed Intel HEX that holds exactly the selected
// bytes of the code and ROM-data sections at their byte addresses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Coff.h"
#include "Error.h"
#include "FuzzSupport.h"
#include "IntelHexReader.h"
#include "coff2hex.h"

namespace {

using fuzz::check;
using Candidates = std::map<uint64_t, std::set<uint8_t>>;

bool selected(uint64_t address, const std::list<AddrRange>& ranges) {
  for (const AddrRange& range : ranges)
    if (range.cStart <= address && address <= range.cEnd)
      return true;
  return false;
}

// The bytes that the output must hold, worked out from the sections: without
// ranges every byte of each code and ROM-data section, with ranges each
// location whose address lies in one. On 16-bit words a location is two bytes
// and a section of odd length is made even by the byte that another section
// holds at that address, or 0 where none does; on 8-bit program memory a
// location is one byte and nothing is added. Sections may overlap, so an
// address may have more than one candidate.
Candidates expectedBytes(const Coff& coff, const std::list<AddrRange>& ranges) {
  Candidates candidates;
  const uint64_t bytesPerWord = (coff.cOptHdr.rom_width_bits + 7) / 8;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> sections;
  for (const auto& section : coff.cScnHdr) {
    Coff::ScnType type = Coff::getScnType(section.second);
    auto contents = coff.cRawData.find(section.first);
    if ((type != Coff::code && type != Coff::romdata) || contents == coff.cRawData.end() ||
        contents->second.size() == 0)
      continue;
    sections.emplace_back(uint64_t(section.second.s_paddr),
                          std::vector<uint8_t>(contents->second.bytes(),
                                               contents->second.bytes() + contents->second.size()));
  }
  auto padsAt = [&](uint64_t byteAddress) {
    std::set<uint8_t> pads;
    for (const auto& other : sections)
      if (other.first * bytesPerWord <= byteAddress && byteAddress - other.first * bytesPerWord < other.second.size())
        pads.insert(other.second[byteAddress - other.first * bytesPerWord]);
    if (pads.empty())
      pads.insert(0);
    return pads;
  };
  for (const auto& section : sections) {
    const uint64_t paddr = section.first;
    const std::vector<uint8_t>& bytes = section.second;
    for (uint64_t o = 0; o < bytes.size(); o += bytesPerWord) {
      if (!ranges.empty() && !selected(paddr + o / bytesPerWord, ranges))
        continue;
      candidates[paddr * bytesPerWord + o].insert(bytes[o]);
      if (bytesPerWord == 1)
        continue;
      const uint64_t next = paddr * bytesPerWord + o + 1;
      if (o + 1 < bytes.size())
        candidates[next].insert(bytes[o + 1]);
      else
        for (uint8_t pad : padsAt(next))
          candidates[next].insert(pad);
    }
  }
  return candidates;
}

bool holdsExactly(const std::map<uint64_t, uint8_t>& memory, const Candidates& candidates) {
  if (memory.size() != candidates.size())
    return false;
  for (const auto& byte : memory) {
    auto expected = candidates.find(byte.first);
    if (expected == candidates.end() || expected->second.count(byte.second) == 0)
      return false;
  }
  return true;
}

// The formats with 16-bit addresses end the program with a fatal report for
// data they cannot hold; such a run is not made.
bool fitsSixteenBits(const Hex& hex, Hex::HexFormat format) {
  for (const HexRange& range : hex.cRanges) {
    uint64_t last = uint64_t(range.cStart) + range.cData.size() - 1;
    if (format == Hex::INHX8M && last > 0xFFFF)
      return false;
    if (format == Hex::INHX8S && last / 2 > 0xFFFF)
      return false;
  }
  return true;
}

void writeAndReadBack(Hex& hex, Hex::HexFormat format, const Candidates& candidates, const std::string& base) {
  for (const char* extension : {".hex", ".hxl", ".hxh"})
    std::remove((base + extension).c_str());
  if (!fitsSixteenBits(hex, format) || !hex.write(format))
    return;
  HexMemory memory;
  if (format == Hex::INHX8S) {
    check(readIntelHex(fuzz::readFile(base + ".hxl"), memory, 2, 0));
    check(readIntelHex(fuzz::readFile(base + ".hxh"), memory, 2, 1));
  } else {
    check(readIntelHex(fuzz::readFile(base + ".hex"), memory));
  }
  check(holdsExactly(memory.bytes, candidates));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  fuzz::Input in(data, size);
  std::list<AddrRange> ranges;
  for (int count = in.byte() % 4; count > 0; --count) {
    uint8_t shape = in.byte();
    uint32_t start = shape & 1 ? in.u32() : in.u16();
    uint32_t end = shape & 2 ? in.u32() : start + in.byte();
    if (end < start)
      std::swap(start, end);
    ranges.push_back(AddrRange(start, end));
  }
  std::vector<uint8_t> image = in.rest();
  const std::string base = fuzz::privateDirectory() + "/prog";
  std::unique_ptr<Coff> coff = fuzz::readScreened(image, base + ".cof");
  if (!coff || !coff2hex::checkTarget(*coff))
    return 0;
  const Candidates candidates = expectedBytes(*coff, ranges);
  coff2hex converter;
  Hex* hex = converter.transform(*coff, ranges);
  if (hex == nullptr) {
    // Nothing selected, or data beyond the byte addresses of a HEX file.
    check(!ranges.empty() || !candidates.empty());
    return 0;
  }
  check(hex->cFileBaseName == base);
  for (Hex::HexFormat format : {Hex::INHX32, Hex::INHX8M, Hex::INHX8S})
    writeAndReadBack(*hex, format, candidates, base);
  return 0;
}

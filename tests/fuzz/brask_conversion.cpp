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
#include "coff2hex.h"

namespace {

using fuzz::check;
using Memory = std::map<uint64_t, uint8_t>;
using Candidates = std::map<uint64_t, std::set<uint8_t>>;

bool selected(uint64_t address, const std::list<AddrRange>& ranges) {
  for (const AddrRange& range : ranges)
    if (range.cStart <= address && address <= range.cEnd)
      return true;
  return false;
}

// The bytes that the output must hold, worked out from the sections: without
// ranges every byte of each code and ROM-data section, with an odd length made
// even by a zero; with ranges each two-byte step whose location lies in one.
// Sections may overlap, so an address may have more than one candidate.
// The byte that pads a section of odd length is the byte another section
// holds at that address, or 0 where none does.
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
    for (uint64_t o = 0; o < bytes.size(); o += 2) {
      if (!ranges.empty() && !selected(paddr + o / bytesPerWord, ranges))
        continue;
      candidates[paddr * bytesPerWord + o].insert(bytes[o]);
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

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// One Intel HEX file into memory: byte address to byte, each address once
// per record that holds it (the last one wins). step 2 places the bytes of an
// INHX8S half at every other address, from `lane`. False for any flaw.
bool readHex(const std::string& text, uint64_t step, uint64_t lane, Memory& memory) {
  uint64_t upper = 0;
  std::size_t at = 0;
  bool ended = false;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos || ended || text[at] != ':' || (end - at - 1) % 2 != 0 || end - at < 11)
      return false;
    std::vector<uint8_t> record;
    for (std::size_t p = at + 1; p < end; p += 2) {
      int high = hexDigit(text[p]), low = hexDigit(text[p + 1]);
      if (high < 0 || low < 0)
        return false;
      record.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    uint8_t sum = 0;
    for (uint8_t byte : record)
      sum = static_cast<uint8_t>(sum + byte);
    if (sum != 0 || record[0] + 5u != record.size())
      return false;
    const uint64_t address = (uint64_t(record[1]) << 8 | record[2]) + upper;
    switch (record[3]) {
    case 0:
      for (uint64_t i = 0; i < record[0]; ++i)
        memory[(address + i) * step + lane] = record[4 + i];
      break;
    case 1:
      ended = true;
      break;
    case 4:
      if (record[0] != 2)
        return false;
      upper = (uint64_t(record[4]) << 8 | record[5]) << 16;
      break;
    default:
      return false;
    }
    at = end + 1;
  }
  return ended;
}

bool holdsExactly(const Memory& memory, const Candidates& candidates) {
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
    if (format == Hex::INHX8S && range.cStart / 2 + range.cData.size() / 2 - 1 > 0xFFFF)
      return false;
  }
  return true;
}

void writeAndReadBack(Hex& hex, Hex::HexFormat format, const Candidates& candidates, const std::string& base) {
  for (const char* extension : {".hex", ".hxl", ".hxh"})
    std::remove((base + extension).c_str());
  if (!fitsSixteenBits(hex, format) || !hex.write(format))
    return;
  Memory memory;
  if (format == Hex::INHX8S) {
    check(readHex(fuzz::readFile(base + ".hxl"), 2, 0, memory));
    check(readHex(fuzz::readFile(base + ".hxh"), 2, 1, memory));
  } else {
    check(readHex(fuzz::readFile(base + ".hex"), 1, 0, memory));
  }
  check(holdsExactly(memory, candidates));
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

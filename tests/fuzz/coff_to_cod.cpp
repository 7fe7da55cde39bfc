// The COD converter on two kinds of input. Either the bytes describe a linked
// executable (its processor, sections with contents and line entries, and a
// symbol table of sources, includes, listing switches and symbols), which the
// fixture builder encodes; or they are the executable's bytes themselves, as a
// user may hand quelm any file. The COFF reader reads it, the converter makes
// the COD file and the listing from it, reading real source files in a private
// directory, and the COD file is read back. Nothing may crash, hang, leak or
// read out of bounds, and the file read back must hold what was converted.
//
// Names are always in the string table of a described executable, and raw
// bytes are converted only when theirs are, since a missing one ends the
// program by design (a fatal report), which a fuzzer would take for a crash.
// An executable whose code lies in a high page but within the pages a COD
// file can number makes a directory for every page below it; such inputs are
// kept to a few pages, so that a run takes milliseconds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Coff.h"
#include "Coff2Cod.h"
#include "CoffBuilder.h"
#include "Error.h"
#include "FuzzSupport.h"

namespace {

using fuzz::check;
using fuzz::Input;

// Pages of 64 KiB that an input may fill with directories.
const uint64_t kPageBound = 16;

// Three sources in the private directory, written once per process.
std::string workDirectory() {
  static const bool made = [] {
    std::string path = fuzz::privateDirectory();
    fuzz::writeFile(path + "/s0.asm", "  movlw 1\n  nop\n\n  goto 0\n");
    fuzz::writeFile(path + "/s1.inc", "one\r\ntwo\nthree");
    fuzz::writeFile(path + "/s2.asm", std::string(1100, 'x') + "\nlast\n");
    return true;
  }();
  (void)made;
  return fuzz::privateDirectory();
}

std::string sourceName(uint8_t choice) {
  const char* names[] = {"s0.asm", "s1.inc", "s2.asm", "missing.asm"};
  if (choice % 8 == 7)
    return std::string(70, 'n'); // too long for a source-name record
  return workDirectory() + "/" + names[choice % 4];
}

std::string symbolName(uint8_t choice) {
  switch (choice % 9) {
  case 0: return ".file";
  case 1: return ".eof";
  case 2: return ".list";
  case 3: return ".nolist";
  case 4: return "main";
  case 5: return "a_symbol_name_of_some_length";
  case 6: return std::string(200, 'L');
  case 7: return "x";
  default: return ".text";
  }
}

// An aux slot that the reader takes for a primary entry (its primary has no
// aux kind) is read by name: its first byte makes that name inline.
std::string inlineNamed(std::string slot) {
  if (slot.empty())
    slot.push_back('a');
  slot[0] = static_cast<char>(slot[0] | 1);
  return slot;
}

CoffBuilder describe(Input& in) {
  const uint32_t codes[] = {0x0101, 0x0102, 0x018a, 0x0195, 0x0777};
  const uint32_t widths[] = {14, 12, 16, 8, 10};
  uint8_t header = in.byte();
  CoffBuilder coff(header & 0x80 ? CoffBuilder::Variant::gnu : CoffBuilder::Variant::native);
  coff.optionalHeader = CoffBuilder::OptionalHeader(0, 0, codes[header % 5], widths[(header >> 3) % 5], 8);

  int sections = in.byte() % 5;
  for (int k = 0; k < sections; ++k) {
    const uint32_t kinds[] = {0x20, 0x100, 0x40, 0x80, 0x20 | 0x40};
    uint8_t kind = in.byte();
    uint32_t paddr = in.u32();
    // Within the pages of real processors, or beyond every page a COD file
    // can number, which the converter refuses before it makes a directory.
    paddr = kind & 0x80 ? paddr | 0x80000000 : paddr & 0x3FFFF;
    CoffBuilder::Section section(".s" + std::to_string(k), kinds[kind % 5], in.bytes(in.u16() % 1024));
    section.paddr = paddr;
    int lines = in.byte() % 16;
    for (int i = 0; i < lines; ++i)
      section.lines.push_back(CoffBuilder::Line(in.byte() % 24, in.byte() % 8, paddr + in.byte() % 32 - 4));
    coff.addSection(section);
  }

  while (!in.empty()) {
    uint8_t choice = in.byte();
    const int8_t classes[] = {103, 0, 2, 3, 6, 103, 0, 1};
    int8_t sclass = classes[(choice >> 4) % 8];
    std::string name = sclass == 103 ? ".file" : symbolName(choice);
    int16_t scnum = static_cast<int16_t>(static_cast<int8_t>(in.byte()) % 6);
    uint32_t value = in.byte() % 8 == 0 ? in.u32() : in.byte() % 10;
    std::vector<CoffBuilder::Aux> aux;
    int numaux = choice & 0x3;
    for (int i = 0; i < numaux && i < 2; ++i) {
      if (sclass == 103 && i == 0)
        aux.push_back(CoffBuilder::file(sourceName(in.byte()), in.byte() % 6));
      else
        aux.push_back(CoffBuilder::raw(inlineNamed(in.bytes(18))));
    }
    coff.addSymbol(CoffBuilder::Symbol(name, value, scnum, 0, sclass, aux));
  }
  return coff;
}

// Whether every code or ROM-data section lies within the page bound or beyond
// the pages a COD file can number, at one or two bytes a word.
bool fewPages(const Coff& coff) {
  for (const auto& section : coff.cScnHdr) {
    auto contents = coff.cRawData.find(section.first);
    if (contents == coff.cRawData.end() || contents->second.size() == 0)
      continue;
    Coff::ScnType type = Coff::getScnType(section.second);
    if (type != Coff::code && type != Coff::romdata)
      continue;
    const uint64_t first = section.second.s_paddr, size = contents->second.size();
    const uint64_t lowest = (first + size - 1) >> 16, highest = (2 * first + size - 1) >> 16;
    if (lowest <= 0x7FFF && highest >= kPageBound)
      return false;
  }
  return true;
}

// A memory range of 0 to 0 reads back as no range at all: the format cannot
// tell it from an empty entry.
std::vector<std::pair<int16_t, int16_t>> ranges(const std::list<MemoryMap>& list) {
  std::vector<std::pair<int16_t, int16_t>> result;
  for (const MemoryMap& range : list)
    if (range.Start != 0 || range.Last != 0)
      result.emplace_back(range.Start, range.Last);
  return result;
}

void readBack(const Cod& written, const std::string& name) {
  std::unique_ptr<Cod> back = Cod::make(name.c_str());
  check(back != nullptr);
  check(back->cDirectory.size() == written.cDirectory.size());
  check(back->cSymbols.size() == written.cSymbols.size());
  check(back->cSourceNames.size() == written.cSourceNames.size());
  check(back->cLongSymbols.size() == written.cLongSymbols.size());
  for (std::size_t page = 0; page < written.cDirectory.size(); ++page) {
    check(back->cLineInfoTable[page].size() == written.cLineInfoTable[page].size());
    check(ranges(back->cMemoryMapList[page]) == ranges(written.cMemoryMapList[page]));
    const std::map<int, Block>& slots = written.cRawDataMap[page];
    check(back->cRawDataMap[page].size() == slots.size());
    for (const auto& slot : slots)
      check(std::memcmp(back->cRawDataMap[page].at(slot.first).Bytes, slot.second.Bytes, Block::Size) == 0);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  Input in(data, size);
  if (in.empty())
    return 0;
  const uint8_t options = in.byte();
  const std::string name = workDirectory() + "/fuzz.cof";
  std::unique_ptr<Coff> coff;
  if (options & 0x8) {
    std::vector<uint8_t> bytes = in.rest();
    coff = fuzz::readScreened(bytes, name);
    if (!coff || !fuzz::symbolNamesKnown(*coff))
      return 0;
  } else {
    std::string bytes = describe(in).build().bytes;
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    coff = fuzz::readImage(image, 0, name);
    if (!coff)
      return 0;
  }
  if (!fewPages(*coff))
    return 0;
  Coff2Cod converter;
  const int pageLengths[] = {0, 1, 3, -2};
  const bool noList = (options & 0x4) != 0;
  if (converter.transform(*coff, pageLengths[options % 4], noList) == nullptr ||
      (!noList && !converter.createListFile(*coff)))
    return 0;
  if (converter.preWrite(converter.codFileName()) && converter.write(converter.codFileName()))
    readBack(converter, converter.codFileName());
  return 0;
}

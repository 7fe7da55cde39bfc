#include <cstring>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "Coff.h"
#include "Debug.h"
#include "Clock.h"
#include "StringHelpers.h"
#include "SymbolWalk.h"

// Every part of the file follows the one before it with no filler, so each
// start is the sum of the lengths before it. The sums are taken in 64 bits;
// the writer refuses an object whose length does not fit the 32-bit pointers.
namespace {

const uint64_t kFileHeaderLength = sizeof(filehdr);
const uint64_t kOptionalHeaderLength = sizeof(opthdr);
const uint64_t kSectionHeaderLength = sizeof(scnhdr);
const uint64_t kRelocLength = sizeof(reloc);
const uint64_t kLineLength = sizeof(coff_lineno);
const uint64_t kSymbolLength = sizeof(syment);
const uint64_t kStringTableLengthField = 4;

std::string hex(uint64_t value) { return hexPrint(static_cast<uint32_t>(value), 4); }

struct LayoutTotals {
  uint64_t secHdrStart = 0;
  uint64_t secHdrLength = 0;
  uint64_t rawDataStart = 0;
  uint64_t rawDataLength = 0;
  uint64_t relocStart = 0;
  uint64_t relocLength = 0;
  uint64_t lineStart = 0;
  uint64_t lineLength = 0;
  uint64_t symbolStart = 0;
  uint64_t symbolLength = 0;
  uint64_t stringStart = 0;
  uint64_t stringLength = 0;
};

// Looks nothing up by subscript: a header inserted here would change the
// section count of the next layout.
bool isBssSection(const Coff& coff, const std::string& name) {
  auto header = coff.cScnHdr.find(name);
  return header != coff.cScnHdr.end() && isBssScn(header->second);
}

uint64_t sectionHeaderTotal(const Coff& coff) { return kSectionHeaderLength * coff.cScnHdr.size(); }

uint64_t rawDataTotal(const Coff& coff) {
  uint64_t total = 0;
  for (const auto& contents : coff.cRawData)
    if (!isBssSection(coff, contents.first))
      total += contents.second.size();
  return total;
}

uint64_t relocTotal(const Coff& coff) {
  uint64_t count = 0;
  for (const auto& relocs : coff.cRelocs)
    count += relocs.second.size();
  return kRelocLength * count;
}

uint64_t lineTotal(const Coff& coff) {
  uint64_t count = 0;
  for (const auto& lines : coff.cLineInfo)
    count += lines.second.size();
  return kLineLength * count;
}

uint64_t stringTableTotal(const Coff& coff) {
  uint64_t total = kStringTableLengthField;
  for (const auto& entry : coff.cStrTbl)
    total += entry.second.size() + 1;
  return total;
}

// The six steps of the layout, each traced under the switch of the operation
// that asks (preWrite or size).
LayoutTotals layoutTotals(const Coff& coff, bool trace) {
  LayoutTotals t;
  t.secHdrStart = kFileHeaderLength + kOptionalHeaderLength;
  t.secHdrLength = sectionHeaderTotal(coff);
  if (trace)
    std::cout << "secHdrStart=" << hex(t.secHdrStart) << ", secHdrLength=" << hex(t.secHdrLength) << std::endl;
  t.rawDataStart = t.secHdrStart + t.secHdrLength;
  t.rawDataLength = rawDataTotal(coff);
  if (trace)
    std::cout << "rawDataStart=" << hex(t.rawDataStart) << ", rawDataLength=" << hex(t.rawDataLength) << std::endl;
  t.relocStart = t.rawDataStart + t.rawDataLength;
  t.relocLength = relocTotal(coff);
  if (trace)
    std::cout << "relocStart=" << hex(t.relocStart) << ", relocLength=" << hex(t.relocLength) << std::endl;
  t.lineStart = t.relocStart + t.relocLength;
  t.lineLength = lineTotal(coff);
  if (trace)
    std::cout << "lineStart=" << hex(t.lineStart) << ", lineLength=" << hex(t.lineLength) << std::endl;
  t.symbolStart = t.lineStart + t.lineLength;
  t.symbolLength = kSymbolLength * coff.cSymTbl.size();
  if (trace)
    std::cout << "symbolStart=" << hex(t.symbolStart) << ", symbolLength=" << hex(t.symbolLength) << std::endl;
  t.stringStart = t.symbolStart + t.symbolLength;
  t.stringLength = stringTableTotal(coff);
  if (trace)
    std::cout << "stringStart=" << hex(t.stringStart) << ", stringLength=" << hex(t.stringLength) << std::endl;
  return t;
}

// What one section holds, counted without inserting anything.
struct SectionCounts {
  uint64_t rawBytes = 0;
  uint64_t relocs = 0;
  uint64_t lines = 0;
};

SectionCounts countsOf(const Coff& coff, const std::string& name) {
  SectionCounts counts;
  auto contents = coff.cRawData.find(name);
  if (contents != coff.cRawData.end())
    counts.rawBytes = contents->second.size();
  auto relocs = coff.cRelocs.find(name);
  if (relocs != coff.cRelocs.end())
    counts.relocs = relocs->second.size();
  auto lines = coff.cLineInfo.find(name);
  if (lines != coff.cLineInfo.end())
    counts.lines = lines->second.size();
  return counts;
}

// The three running offsets of the section walk. Counts beyond 16 bits are
// stored cut, as the fields are; the writer refuses such an object.
class SectionPlacer {
public:
  explicit SectionPlacer(const LayoutTotals& totals)
      : cRawData(totals.rawDataStart), cReloc(totals.relocStart), cLine(totals.lineStart) {}

  void place(const SectionCounts& counts, scnhdr& hdr) {
    hdr.s_size = static_cast<uint32_t>(counts.rawBytes);
    if (isBssScn(hdr)) {
      hdr.s_scnptr = 0;
    } else {
      hdr.s_scnptr = counts.rawBytes != 0 ? static_cast<uint32_t>(cRawData) : 0;
      cRawData += counts.rawBytes;
    }
    hdr.s_nreloc = static_cast<uint16_t>(counts.relocs);
    hdr.s_relptr = counts.relocs != 0 ? static_cast<uint32_t>(cReloc) : 0;
    cReloc += kRelocLength * counts.relocs;
    hdr.s_nlnno = static_cast<uint16_t>(counts.lines);
    hdr.s_lnnoptr = counts.lines != 0 ? static_cast<uint32_t>(cLine) : 0;
    cLine += kLineLength * counts.lines;
  }

  uint64_t rawDataOffset() const { return cRawData; }
  uint64_t relocOffset() const { return cReloc; }
  uint64_t lineOffset() const { return cLine; }

private:
  uint64_t cRawData;
  uint64_t cReloc;
  uint64_t cLine;
};

void setFileHeaderCounts(Coff& coff, const LayoutTotals& totals) {
  filehdr& hdr = coff.cFileHdr;
  hdr.f_nscns = static_cast<uint16_t>(coff.cScnHdr.size());
  hdr.f_symptr = coff.cSymTbl.empty() ? 0 : static_cast<uint32_t>(totals.symbolStart);
  hdr.f_nsyms = static_cast<uint32_t>(coff.cSymTbl.size());
}

void placeSections(Coff& coff, const LayoutTotals& totals, bool trace) {
  SectionPlacer placer(totals);
  for (const auto& section : coff.cScnNum) {
    const std::string& name = section.second;
    SectionCounts counts = countsOf(coff, name);
    if (trace) {
      std::cout << "scnNum=" << section.first << ", secName=" << name << std::endl;
      std::cout << "raw data: size=" << hex(counts.rawBytes) << ", ptr=" << hex(placer.rawDataOffset()) << std::endl;
      std::cout << "reloc: num=" << counts.relocs << ", ptr=" << hex(placer.relocOffset()) << std::endl;
      std::cout << "line: num=" << counts.lines << ", ptr=" << hex(placer.lineOffset()) << std::endl;
    }
    // Afterwards every section has an entry in each of the three maps.
    coff.cRawData.try_emplace(name);
    coff.cRelocs.try_emplace(name);
    coff.cLineInfo.try_emplace(name);
    // A section without a header still takes its place; none is added for it.
    auto header = coff.cScnHdr.find(name);
    scnhdr unnamed;
    std::memset(&unnamed, 0, sizeof unnamed);
    placer.place(counts, header != coff.cScnHdr.end() ? header->second : unnamed);
  }
}

// preWrite without its time stamp.
void layOut(Coff& coff, bool trace) {
  LayoutTotals totals = layoutTotals(coff, trace);
  setFileHeaderCounts(coff, totals);
  placeSections(coff, totals, trace);
  coff.fixupAuxFcns();
  coff.cFileHdr.f_magic = F_MAGIC;
}

// Where the line entries of each function lie in one section's list: the
// positions of the entries that name it, in list order. One pass over the
// list serves every function of the section.
using FunctionLines = std::unordered_map<uint32_t, std::vector<uint32_t>>;

FunctionLines functionLinesOf(const std::vector<coff_lineno>& lines) {
  FunctionLines index;
  uint32_t k = 0;
  for (const coff_lineno& line : lines) {
    if (hasFcnIndex(line))
      index[line.l_fcnndx].push_back(k);
    ++k;
  }
  return index;
}

} // namespace

void Coff::preWrite() {
  Debug trace("Coff::preWrite");
  if (trace)
    std::cout << std::endl << "Coff::preWrite" << std::endl;
  cFileHdr.f_timdat = static_cast<uint32_t>(platform::now());
  layOut(*this, bool(trace));
}

void Coff::layOutAgain() {
  cFileHdr.f_opthdr = OPTHDR_SIZE;
  layOut(*this, false);
}

uint64_t Coff::size() const {
  Debug trace("Coff::size");
  if (trace)
    std::cout << std::endl << "Coff::size" << std::endl;
  LayoutTotals totals = layoutTotals(*this, bool(trace));
  uint64_t fileLength = totals.stringStart + totals.stringLength;
  if (trace)
    std::cout << "fileLength=" << hex(fileLength) << std::endl;
  return fileLength;
}

bool Coff::hasOwnLayout() const {
  LayoutTotals totals = layoutTotals(*this, false);
  const filehdr& hdr = cFileHdr;
  if (hdr.f_magic != F_MAGIC || hdr.f_opthdr != OPTHDR_SIZE || hdr.f_nscns != cScnHdr.size() ||
      hdr.f_nsyms != cSymTbl.size() || hdr.f_symptr != (cSymTbl.empty() ? 0 : totals.symbolStart))
    return false;
  SectionPlacer placer(totals);
  for (const auto& section : cScnNum) {
    auto header = cScnHdr.find(section.second);
    if (header == cScnHdr.end())
      return false;
    scnhdr placed = header->second;
    placer.place(countsOf(*this, section.second), placed);
    if (std::memcmp(&placed, &header->second, sizeof placed) != 0)
      return false;
  }
  return true;
}

// Each function's aux_fcn entry ends up pointing at the last of its line
// entries in list order, as every match overwrites the one before.
void Coff::fixupAuxFcns() {
  Debug trace("Coff::fixupAuxFcns");
  std::map<std::string, FunctionLines> functionLines;
  const uint64_t count = cSymTbl.size();
  for (uint64_t i = 0; i < count; i = nextPrimary(cSymTbl[i], i, count)) {
    const syment& symbol = cSymTbl[i];
    if (hasAux(symbol) != AUX_FCN || i + 1 >= count)
      continue;
    auto section = cScnNum.find(symbol.n_scnum);
    if (section == cScnNum.end())
      continue;
    const std::string& name = section->second;
    auto header = cScnHdr.find(name);
    auto lines = cLineInfo.find(name);
    if (header == cScnHdr.end() || lines == cLineInfo.end() || i > UINT32_MAX)
      continue;
    auto indexed = functionLines.find(name);
    if (indexed == functionLines.end())
      indexed = functionLines.emplace(name, functionLinesOf(lines->second)).first;
    auto matches = indexed->second.find(static_cast<uint32_t>(i));
    if (matches == indexed->second.end())
      continue;
    aux_fcn& aux = auxAs<aux_fcn>(cSymTbl[i + 1]);
    for (uint32_t k : matches->second) {
      uint32_t pointer = header->second.s_lnnoptr + static_cast<uint32_t>(kLineLength) * k;
      if (trace)
        std::cout << "Coff::fixupAuxFcns() - symbol '" << getName(symbol, cStrTbl) << "' in section '" << name
                  << "'  from " << hex(aux.x_lnnoptr) << " to " << hex(pointer) << std::endl;
      aux.x_lnnoptr = pointer;
    }
  }
}

/*
 * Assembles COFF object files in memory, in a GNU layout and a second one with different optional
 * header, relocation, line and file-aux records. Sections, symbols and strings are collected
 * first, and build() then computes every file offset and writes the bytes in the same order. Names
 * enter the string table when they are added, so the order of the add calls decides the string
 * offsets. Numbers are stored with the low byte first.
 */
#include "CoffBuilder.h"

#include <stdexcept>

namespace {

const uint32_t kStypBss = 0x80;
// Symbols and their aux entries share this size, so a symbol index counts slots of either kind.
const std::size_t kSlotSize = 18;

// Throws on an oversized field instead of cutting it, since a record of the wrong length would
// shift everything behind it.
std::string padded(const std::string& bytes, std::size_t size) {
  if (bytes.size() > size)
    throw std::invalid_argument("CoffBuilder: field of " + std::to_string(bytes.size()) +
                                " bytes does not fit in " + std::to_string(size));
  return bytes + std::string(size - bytes.size(), '\0');
}

// Layout and output in build() must both ask this, or the offsets no longer match the bytes. A
// section flagged kStypBss writes no contents even if it has data.
bool inFile(const CoffBuilder::Section& section) {
  return !section.data.empty() && (section.flags & kStypBss) == 0;
}

// A size set explicitly goes only into the section header; the layout still follows the real data
// length.
uint32_t sectionSize(const CoffBuilder::Section& section) {
  return section.size ? *section.size : static_cast<uint32_t>(section.data.size());
}

} // namespace

CoffBuilder::CoffBuilder(Variant variant) : cVariant(variant) {}

std::string CoffBuilder::u16(uint16_t value) {
  std::string bytes(2, '\0');
  putU16(bytes, 0, value);
  return bytes;
}

std::string CoffBuilder::u32(uint32_t value) {
  std::string bytes(4, '\0');
  putU32(bytes, 0, value);
  return bytes;
}

void CoffBuilder::putU16(std::string& bytes, std::size_t offset, uint16_t value) {
  // at() throws if the last byte is out of range, before anything is changed. 0x1234 is then
  // stored as 34 12.
  bytes.at(offset + 1);
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void CoffBuilder::putU32(std::string& bytes, std::size_t offset, uint32_t value) {
  bytes.at(offset + 3);
  for (int k = 0; k < 4; ++k)
    bytes[offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Always appends, even a text already present. The next offset moves on by the length plus one for
// the terminating NUL, so "abc" takes four bytes.
uint32_t CoffBuilder::addString(const std::string& text) {
  uint32_t offset = cNextString;
  cStrings.push_back(text);
  cStringOffsets.push_back(offset);
  cNextString += static_cast<uint32_t>(text.size() + 1);
  return offset;
}

// Reuses the first equal string, so a repeated long name takes space only once.
uint32_t CoffBuilder::nameOffset(const std::string& text) {
  for (std::size_t k = 0; k < cStrings.size(); ++k)
    if (cStrings[k] == text)
      return cStringOffsets[k];
  return addString(text);
}

// Up to 8 characters inline and NUL-padded; otherwise four zero bytes and the
// string-table offset.
std::string CoffBuilder::nameField(const std::string& name, bool inStringTable) {
  // A name of exactly 8 characters fills the field and has no terminating NUL. The flag forces
  // even a short name into the string table.
  if (!inStringTable && name.size() <= 8)
    return padded(name, 8);
  return u32(0) + u32(nameOffset(name));
}

// Returns the section number counted from 1, as symbols refer to it. The name field is made here
// because build() is const and cannot add strings.
int CoffBuilder::addSection(const Section& section) {
  cSections.push_back(section);
  cSectionNames.push_back(nameField(section.name, section.nameInStringTable));
  return static_cast<int>(cSections.size());
}

std::string CoffBuilder::auxSlot(const Aux& aux) {
  if (!aux.isFile)
    return padded(aux.bytes, kSlotSize);
  // The GNU variant keeps the file name in the slot itself, cut to 18 characters, and ignores
  // incline; the other stores a string-table offset followed by incline.
  if (cVariant == Variant::gnu)
    return padded(aux.fileName.substr(0, kSlotSize), kSlotSize);
  return padded(u32(nameOffset(aux.fileName)) + u32(aux.incline), kSlotSize);
}

uint32_t CoffBuilder::addSymbol(const Symbol& symbol) {
  // The aux count has to fit in the single byte that ends the symbol record, and 127 is the most a
  // signed byte holds.
  if (symbol.aux.size() > 127)
    throw std::invalid_argument("CoffBuilder: more than 127 aux entries");
  uint32_t index = cSlots;
  std::string slot = nameField(symbol.name, symbol.nameInStringTable);
  slot += u32(symbol.value);
  slot += u16(static_cast<uint16_t>(symbol.scnum));
  slot += u16(symbol.type);
  slot += static_cast<char>(symbol.sclass);
  slot += static_cast<char>(symbol.aux.size());
  cSymbols += slot;
  for (const Aux& aux : symbol.aux)
    cSymbols += auxSlot(aux);
  // Aux entries take up indices too: a symbol at index 0 with two of them puts the next symbol at
  // index 3.
  cSlots += static_cast<uint32_t>(1 + symbol.aux.size());
  return index;
}

CoffBuilder::Aux CoffBuilder::raw(const std::string& bytes) {
  Aux aux;
  aux.bytes = padded(bytes, kSlotSize);
  return aux;
}

CoffBuilder::Aux CoffBuilder::file(const std::string& name, uint32_t incline) {
  Aux aux;
  aux.isFile = true;
  aux.fileName = name;
  aux.incline = incline;
  return aux;
}

CoffBuilder::Aux CoffBuilder::section(uint32_t length, uint16_t nreloc, uint16_t nlinno) {
  return raw(u32(length) + u16(nreloc) + u16(nlinno));
}

// The five fields fill the 18 bytes exactly; the shorter aux kinds are padded with NULs.
CoffBuilder::Aux CoffBuilder::function(uint32_t tagndx, uint32_t size, uint32_t lnnoptr, uint32_t endndx,
                                       int16_t actscnum) {
  return raw(u32(tagndx) + u32(size) + u32(lnnoptr) + u32(endndx) + u16(static_cast<uint16_t>(actscnum)));
}

CoffBuilder::Aux CoffBuilder::call(uint32_t calleendx, uint32_t isInterrupt) {
  return raw(u32(calleendx) + u32(isInterrupt));
}

CoffBuilder::Image CoffBuilder::build() const {
  const bool gnu = cVariant == Variant::gnu;
  const uint32_t optSize = gnu ? gnuOptHdrSize : 16;
  const uint32_t relocSize = gnu ? 10 : 12;
  const uint32_t lineSize = gnu ? 6 : 16;

  Image image;
  image.sections.resize(cSections.size());
  // p runs through the file as each part is placed. Without the GNU variant and with two sections,
  // the headers lie at 36 and 76 and the contents start at 116.
  uint32_t p = 20 + optSize;
  for (std::size_t k = 0; k < cSections.size(); ++k, p += 40)
    image.sections[k].header = p;
  for (std::size_t k = 0; k < cSections.size(); ++k) {
    if (!inFile(cSections[k]))
      continue;
    image.sections[k].contents = p;
    p += static_cast<uint32_t>(cSections[k].data.size());
  }
  for (std::size_t k = 0; k < cSections.size(); ++k) {
    if (cSections[k].relocs.empty())
      continue;
    image.sections[k].relocs = p;
    p += relocSize * static_cast<uint32_t>(cSections[k].relocs.size());
  }
  for (std::size_t k = 0; k < cSections.size(); ++k) {
    if (cSections[k].lines.empty())
      continue;
    image.sections[k].lines = p;
    p += lineSize * static_cast<uint32_t>(cSections[k].lines.size());
  }
  image.symbolTable = p;
  image.stringTable = p + 18 * cSlots;

  std::string& out = image.bytes;
  out += u16(magic);
  out += u16(static_cast<uint16_t>(cSections.size()));
  out += u32(timdat);
  // Without symbols the header holds 0, although image.symbolTable still gives the place where the
  // table would be.
  out += u32(cSlots == 0 ? 0 : image.symbolTable);
  out += u32(cSlots);
  out += u16(static_cast<uint16_t>(optSize));
  out += u16(flags);
  if (gnu) {
    out += std::string(optSize, '\0');
  } else {
    out += u16(optionalHeader.magic);
    out += u16(optionalHeader.vstamp);
    out += u32(optionalHeader.procType);
    out += u32(optionalHeader.romWidthBits);
    out += u32(optionalHeader.ramWidthBits);
  }
  for (std::size_t k = 0; k < cSections.size(); ++k) {
    const Section& section = cSections[k];
    const SectionOffsets& at = image.sections[k];
    out += cSectionNames[k];
    out += u32(section.paddr);
    out += u32(section.vaddr);
    out += u32(sectionSize(section));
    out += u32(at.contents);
    out += u32(at.relocs);
    out += u32(at.lines);
    out += u16(static_cast<uint16_t>(section.relocs.size()));
    out += u16(static_cast<uint16_t>(section.lines.size()));
    out += u32(section.flags);
  }
  // From here on, parts must be written in the order in which they were laid out above: all
  // contents, all relocations, all lines, then symbols and strings.
  for (const Section& section : cSections)
    if (inFile(section))
      out += section.data;
  for (const Section& section : cSections) {
    for (const Reloc& r : section.relocs) {
      out += u32(r.vaddr) + u32(r.symndx);
      if (!gnu)
        out += u16(static_cast<uint16_t>(r.offset));
      out += u16(r.type);
    }
  }
  for (const Section& section : cSections) {
    for (const Line& line : section.lines) {
      if (gnu) {
        out += u32(line.paddr) + u16(line.lnno);
        continue;
      }
      out += u32(line.srcndx) + u16(line.lnno) + u32(line.paddr) + u16(line.flags) + u32(line.fcnndx);
    }
  }
  out += cSymbols;
  // The string table starts with its own length, which includes these four bytes.
  out += u32(cNextString);
  for (const std::string& text : cStrings)
    out += text + '\0';
  // Catches a record whose written size differs from the size assumed in the layout, such as a
  // field added without changing relocSize or lineSize.
  if (out.size() != image.stringTable + cNextString)
    throw std::logic_error("CoffBuilder: layout and bytes disagree");
  return image;
}

#include <cstring>
#include <map>

#include "ObjectDescription.h"

// The symbol table of every object has one shape:
//   0  ".file", class C_FILE, with one aux_file naming the source;
//   then each label and function in the order the description defines them,
//      a function followed by its aux_fcn and one aux_fcn_calls per call and
//      per interrupt mark;
//   then each external reference in the order declared;
//   last ".eof", which closes the source for the COD listing and the map file.
// Every line entry therefore names source index 0.
namespace objgen {

namespace {

// ".eof" is a marker, not a symbol: no storage class, no section.
const int8_t kNoStorageClass = 0;
const uint16_t kFunctionType = DT_FCN << 4;

// Strings in the order they are first needed, each once, at the running
// offsets that the writer and every reader compute.
class StringTable {
public:
  explicit StringTable(std::map<int, std::string>& table) : cTable(table) {}

  void add(const std::string& text) {
    if (cOffsets.count(text) != 0)
      return;
    cOffsets[text] = cNext;
    cTable[cNext] = text;
    cNext += static_cast<int>(text.size()) + 1;
  }

  // Names of up to 8 characters stand in their field.
  void addName(const std::string& name) {
    if (name.size() > 8)
      add(name);
  }

  uint32_t offsetOf(const std::string& text) const { return static_cast<uint32_t>(cOffsets.at(text)); }

private:
  std::map<int, std::string>& cTable;
  std::map<std::string, int> cOffsets;
  int cNext = 4;
};

syment blankEntry() {
  syment entry;
  std::memset(&entry, 0, sizeof entry);
  return entry;
}

int8_t auxCount(const Symbol& symbol) {
  if (!symbol.function)
    return 0;
  return static_cast<int8_t>(1 + symbol.calls.size() + (symbol.interrupt != 0 ? 1 : 0));
}

class ObjectBuilder {
public:
  ObjectBuilder(const Description& description, Coff& coff)
      : cDescription(description), cCoff(coff), cStrings(coff.cStrTbl) {}

  void build() {
    numberSymbols();
    addStrings();
    buildHeaders();
    for (std::size_t i = 0; i < cDescription.sections.size(); ++i)
      buildSection(i);
    buildSymbolTable();
  }

private:
  // Indexes first: relocations, line entries and call entries refer to them.
  void numberSymbols() {
    uint32_t next = 2;
    for (const Symbol& symbol : cDescription.symbols) {
      cIndex[symbol.name] = next;
      next += 1 + static_cast<uint32_t>(auxCount(symbol));
    }
    for (const External& external : cDescription.externals)
      cIndex[external.name] = next++;
  }

  void addStrings() {
    cStrings.add(cDescription.source);
    for (const Section& section : cDescription.sections)
      cStrings.addName(section.name);
    for (const Symbol& symbol : cDescription.symbols)
      cStrings.addName(symbol.name);
    for (const External& external : cDescription.externals)
      cStrings.addName(external.name);
  }

  // Counts, pointers and the time stamp are the layout's; a relocatable
  // object has no flag set.
  void buildHeaders() {
    cCoff.cFileHdr.f_opthdr = OPTHDR_SIZE;
    cCoff.cFileHdr.f_flags = 0;
    ProcType processor = cDescription.processor;
    cCoff.cOptHdr.proc_type = getPcdProcType(processor);
    cCoff.cOptHdr.rom_width_bits = getRomWidth(processor);
    cCoff.cOptHdr.ram_width_bits = getRamWidth(processor);
  }

  void buildSection(std::size_t i) {
    const Section& section = cDescription.sections[i];
    scnhdr hdr;
    std::memset(&hdr, 0, sizeof hdr);
    Coff::setName(hdr, cCoff.cStrTbl, section.name);
    hdr.s_paddr = section.address;
    Coff::setScnFlags(hdr, section.kind, section.absolute, section.shared, section.access);
    // The flag setter leaves overlay out: the linker's output never has it.
    if (section.overlay)
      hdr.s_flags |= STYP_OVERLAY;
    cCoff.cScnNum[static_cast<int>(i + 1)] = section.name;
    cSectionNumber[section.name] = static_cast<int>(i + 1);
    cCoff.cScnHdr[section.name] = hdr;
    cCoff.cRawData[section.name] =
        Data(static_cast<uint32_t>(section.bytes.size()), reinterpret_cast<const char*>(section.bytes.data()));
    for (const Relocation& relocation : section.relocations)
      cCoff.cRelocs[section.name].push_back(
          reloc{relocation.offset, cIndex.at(relocation.symbol), relocation.addend, relocation.type});
    for (const LineEntry& entry : section.lines)
      cCoff.cLineInfo[section.name].push_back(lineEntry(section, entry));
  }

  coff_lineno lineEntry(const Section& section, const LineEntry& entry) const {
    coff_lineno line;
    line.l_srcndx = 0;
    line.l_lnno = entry.sourceLine;
    line.l_paddr = address(section, entry.offset);
    line.l_flags = entry.function >= 0 ? LINENO_HASFCN : 0;
    line.l_fcnndx = entry.function >= 0 ? cIndex.at(cDescription.symbols[entry.function].name) : 0;
    return line;
  }

  // Values and line addresses count locations from the section's address.
  uint32_t address(const Section& section, uint32_t offset) const {
    return section.address + offset / bytesPerLocation(cDescription.processor, section.kind);
  }

  void buildSymbolTable() {
    addFile();
    for (const Symbol& symbol : cDescription.symbols)
      addSymbol(symbol);
    for (const External& external : cDescription.externals)
      add(primary(external.name, 0, N_UNDEF, 0, C_EXT, 0), AUX_NONE);
    add(primary(".eof", 0, N_DEBUG, 0, kNoStorageClass, 0), AUX_NONE);
  }

  void addFile() {
    add(primary(".file", 0, N_DEBUG, 0, C_FILE, 1), AUX_NONE);
    syment slot = blankEntry();
    auxAs<aux_file>(slot).x_offset = cStrings.offsetOf(cDescription.source);
    add(slot, AUX_FILE);
  }

  void addSymbol(const Symbol& symbol) {
    const Section& section = cDescription.sections[symbol.section];
    add(primary(symbol.name, address(section, symbol.offset), static_cast<int16_t>(symbol.section + 1),
                symbol.function ? kFunctionType : 0, symbol.global ? C_EXT : C_STAT, auxCount(symbol)),
        AUX_NONE);
    if (!symbol.function)
      return;
    uint32_t index = cIndex.at(symbol.name);
    syment slot = blankEntry();
    aux_fcn& fcn = auxAs<aux_fcn>(slot);
    fcn.x_size = symbol.size;
    fcn.x_endndx = index + 1 + static_cast<uint32_t>(auxCount(symbol));
    fcn.x_actscnum = symbol.frame.empty() ? 0 : static_cast<int16_t>(cSectionNumber.at(symbol.frame));
    add(slot, AUX_FCN);
    for (const Call& call : symbol.calls)
      addCallEntry(cIndex.at(call.callee), 0);
    if (symbol.interrupt != 0)
      addCallEntry(0, symbol.interrupt);
  }

  void addCallEntry(uint32_t callee, uint32_t interrupt) {
    syment slot = blankEntry();
    auxAs<aux_fcn_calls>(slot).x_calleendx = callee;
    auxAs<aux_fcn_calls>(slot).x_is_interrupt = interrupt;
    add(slot, AUX_FCN_CALLS);
  }

  syment primary(const std::string& name, uint32_t value, int16_t section, uint16_t type, int8_t storageClass,
                 int8_t aux) const {
    syment entry = blankEntry();
    Coff::setName(entry, cCoff.cStrTbl, name);
    entry.n_value = value;
    entry.n_scnum = section;
    entry.n_type = type;
    entry.n_sclass = storageClass;
    entry.n_numaux = aux;
    return entry;
  }

  void add(const syment& entry, int auxType) {
    cCoff.cSymTbl.push_back(entry);
    cCoff.cAuxType.push_back(auxType);
  }

  const Description& cDescription;
  Coff& cCoff;
  StringTable cStrings;
  std::map<std::string, uint32_t> cIndex;
  std::map<std::string, int> cSectionNumber;
};

} // namespace

Coff buildObject(const Description& description, const std::string& objectName) {
  Coff coff;
  coff.cFileName = objectName;
  ObjectBuilder(description, coff).build();
  coff.preWrite();
  // Fixed, so that a regenerated object is byte for byte the checked-in one.
  coff.cFileHdr.f_timdat = 0;
  return coff;
}

uint32_t bytesPerLocation(ProcType processor, Coff::ScnType kind) {
  if (kind != Coff::code && kind != Coff::romdata)
    return 1;
  return (getRomWidth(processor) + 7) / 8;
}

} // namespace objgen

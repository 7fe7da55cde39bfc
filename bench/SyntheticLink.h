#ifndef OSTREL_BENCH_SYNTHETICLINK_H
#define OSTREL_BENCH_SYNTHETICLINK_H

// A large Core16E link made in memory, as the steps before the symbol work
// leave it: inputs 0..n-1 ("m<k>.o"), each with one ".code" section of two
// bytes per relocation, a line entry every 8 bytes, and a symbol table of
// long names:
//   - a quarter of the symbols are external definitions, "module_<k>_entry_<j>",
//     at even offsets of the input's part;
//   - a quarter are references to the definitions of the input before (the
//     first input's to those of the last);
//   - a quarter are static labels whose names every input shares,
//     "shared_static_label_<j>";
//   - a quarter are static labels of names of their own.
// Relocations cycle through the Core16E types that take a symbol's value,
// each against one of the input's symbols.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Linker.h"
#include "ProcessorTable.h"

namespace synthetic {

inline void setName(syment& sym, std::map<int, std::string>& strTbl, int& nextOffset, const std::string& name) {
  std::memset(&sym, 0, sizeof sym);
  sym._n_zeroes = 0;
  sym._n_offset = static_cast<uint32_t>(nextOffset);
  strTbl[nextOffset] = name;
  nextOffset += static_cast<int>(name.size()) + 1;
}

inline Coff* input(int k, int inputs, int symbols, int relocations) {
  Coff* coff = new Coff();
  coff->cFileName = "m" + std::to_string(k) + ".o";
  const uint32_t codeBytes = 2 * static_cast<uint32_t>(relocations > 0 ? relocations : 1);
  scnhdr hdr;
  std::memset(&hdr, 0, sizeof hdr);
  std::strncpy(hdr._s_name, ".code", 8);
  hdr.s_size = codeBytes;
  hdr.s_flags = STYP_TEXT;
  coff->cScnNum[1] = ".code";
  coff->cScnHdr[".code"] = hdr;
  coff->cRawData[".code"] = Data(codeBytes);

  int nextOffset = 4;
  const int quarter = symbols / 4 > 0 ? symbols / 4 : 1;
  const int previous = (k + inputs - 1) % inputs;
  for (int j = 0; j < symbols; ++j) {
    const int group = j / quarter;
    const std::string index = std::to_string(j % quarter);
    std::string name;
    if (group == 0)
      name = "module_" + std::to_string(k) + "_entry_" + index;
    else if (group == 1)
      name = "module_" + std::to_string(previous) + "_entry_" + index;
    else if (group == 2)
      name = "shared_static_label_" + index;
    else
      name = "module_" + std::to_string(k) + "_local_" + index;
    syment sym;
    setName(sym, coff->cStrTbl, nextOffset, name);
    const bool isReference = group == 1;
    sym.n_scnum = isReference ? 0 : 1;
    sym.n_sclass = group <= 1 ? C_EXT : C_STAT;
    sym.n_value = isReference ? 0 : (2 * static_cast<uint32_t>(j)) % codeBytes;
    coff->cSymTbl.push_back(sym);
    coff->cAuxType.push_back(AUX_NONE);
  }

  static const uint16_t types[] = {RELOCT_CALL,  RELOCT_GOTO, RELOCT_CALL2, RELOCT_LOW, RELOCT_HIGH,
                                   RELOCT_UPPER, RELOCT_F,    RELOCT_FF1,   RELOCT_ALL, RELOCT_LFSR2};
  std::vector<reloc>& relocs = coff->cRelocs[".code"];
  for (int r = 0; r < relocations; ++r) {
    reloc rel;
    rel.r_vaddr = 2 * static_cast<uint32_t>(r);
    rel.r_symndx = symbols == 0 ? 0 : static_cast<uint32_t>(r % symbols);
    rel.r_offset = 0;
    rel.r_type = types[r % 10];
    relocs.push_back(rel);
  }
  std::vector<coff_lineno>& lines = coff->cLineInfo[".code"];
  for (uint32_t offset = 0; offset < codeBytes; offset += 8) {
    coff_lineno line;
    std::memset(&line, 0, sizeof line);
    line.l_lnno = static_cast<uint16_t>(offset / 8 + 1);
    line.l_paddr = offset;
    lines.push_back(line);
  }
  return coff;
}

// Ends the benchmark when a step fails.
inline void check(bool ok, const std::string& err) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", err.c_str());
    std::exit(1);
  }
}

// The inputs, their merged section attributes and the processor.
inline void addInputs(Linker& linker, int inputs, int symbols, int relocations) {
  for (int k = 0; k < inputs; ++k)
    linker.cCoff.push_back(input(k, inputs, symbols, relocations));
  linker.cProcType = convertPcdProcType(0x01ac);
  linker.cInstSet = getInstSet(linker.cProcType);
  linker.cRomWidthBits = getRomWidth(linker.cProcType);
  linker.cRamWidthBits = getRamWidth(linker.cProcType);
  std::string err;
  check(linker.buildSectionAttribs(err), err);
}

// ".code" placed in one large region and every input's part loaded, as the
// placement and load steps would.
inline void place(Linker& linker) {
  linker.cCodePage.push_back(Memory("code", 0, 0xFFFFFF, rom, false, false, ""));
  Memory& region = linker.cCodePage.back();
  region.setRangeWidths(linker.cRomWidthBits);
  uint32_t total = static_cast<uint32_t>(linker.cScnSize.at(".code"));
  check(region.allocateSection(".code", total, false, 1), "the code does not fit");
  linker.cScnMem[".code"] = &region;
  for (uint32_t k = 0; k < linker.cCoff.size(); ++k)
    region.loadSection(k, ".code", linker.cCoff[k]->cScnHdr.at(".code").s_size);
}

} // namespace synthetic

#endif

#ifndef OSTREL_TESTS_LINKER_OUTPUT_PATCHTABLE_H
#define OSTREL_TESTS_LINKER_OUTPUT_PATCHTABLE_H

// Rows of relocations applied by the patcher of one processor: the words of
// a section before, the relocation's symbol value and addend, and the words
// after or the message. Words are worked out by hand from the instruction
// encodings; each is stored low byte first.

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Coff.h"
#include "Linker.h"
#include "ProcessorTable.h"

struct PatchRow {
  const char* what;
  uint16_t type;
  std::vector<uint16_t> before;
  uint32_t value; // n_value of the symbol
  int16_t addend; // r_offset
  std::vector<uint16_t> after;
  std::string message = std::string(); // when not empty: refused, and the words stay as they were
};

inline void useProcessor(Linker& linker, uint32_t code) {
  linker.cProcType = convertPcdProcType(static_cast<PcdProcType>(code));
  linker.cInstSet = getInstSet(linker.cProcType);
  linker.cRomWidthBits = getRomWidth(linker.cProcType);
  linker.cRamWidthBits = getRamWidth(linker.cProcType);
}

inline Data wordsData(const std::vector<uint16_t>& words) {
  Data data(static_cast<uint32_t>(2 * words.size()));
  for (std::size_t k = 0; k < words.size(); ++k) {
    data.bytes()[2 * k] = static_cast<unsigned char>(words[k] & 0xFF);
    data.bytes()[2 * k + 1] = static_cast<unsigned char>(words[k] >> 8);
  }
  return data;
}

inline std::vector<uint16_t> dataWords(const Data& data) {
  std::vector<uint16_t> words;
  for (uint32_t k = 0; k + 1 < data.size(); k += 2)
    words.push_back(static_cast<uint16_t>(data.bytes()[k] | data.bytes()[k + 1] << 8));
  return words;
}

// A symbol table of one entry; a name of more than 8 characters goes into
// the string table at offset 4.
inline std::vector<syment> oneSymbol(const std::string& name, uint32_t value, std::map<int, std::string>& strTbl) {
  syment sym = syment();
  if (name.size() > 8)
    strTbl[4] = name;
  Coff::setName(sym, strTbl, name);
  sym.n_value = value;
  sym.n_sclass = C_EXT;
  return std::vector<syment>(1, sym);
}

// Applies the row through Linker::doPatch at the first word of a section
// that this input loaded at loadStart, against a symbol of the given name.
inline void expectRow(Linker& linker, const PatchRow& row, const std::string& symbol = "target",
                      uint32_t loadStart = 0) {
  std::map<int, std::string> strTbl;
  std::vector<syment> symbols = oneSymbol(symbol, row.value, strTbl);
  reloc r = {0, 0, row.addend, row.type};
  Data data = wordsData(row.before);
  std::string err = "unchanged";
  bool patched = linker.doPatch(loadStart, data, r, symbols, strTbl, err);
  if (row.message.empty()) {
    EXPECT_TRUE(patched) << row.what << ": " << err;
    EXPECT_EQ(err, "unchanged") << row.what;
    EXPECT_EQ(dataWords(data), row.after) << row.what;
  } else {
    EXPECT_FALSE(patched) << row.what;
    EXPECT_EQ(err, row.message) << row.what;
    EXPECT_EQ(dataWords(data), row.before) << row.what;
  }
}

// Every code of 0 to 40 that the core does not accept is refused with the
// same message, and the word stays.
inline void expectOnlyAccepted(Linker& linker, const std::vector<uint16_t>& accepted) {
  for (uint16_t type = 0; type <= 40; ++type) {
    if (std::find(accepted.begin(), accepted.end(), type) != accepted.end())
      continue;
    SCOPED_TRACE("r_type " + std::to_string(type));
    expectRow(linker, {"unaccepted type", type, {0x1234, 0x5678}, 0x10, 0, {}, "unsupported relocation type."});
  }
}

#endif

#include <algorithm>
#include <cstring>

#include "Coff2Cod.h"

namespace {

const std::size_t kLongNameLength = 127;

bool isTaken(const syment& entry) {
  return (entry.n_sclass == C_EXT || entry.n_sclass == C_STAT || entry.n_sclass == C_LABEL) && entry.n_scnum > 0;
}

// A symbol of code or ROM data is an address; any other is a constant.
SymbolType symbolType(const Coff& coff, int16_t scnum) {
  auto name = coff.cScnNum.find(scnum);
  if (name == coff.cScnNum.end())
    return SymbolType::constant;
  auto header = coff.cScnHdr.find(name->second);
  if (header == coff.cScnHdr.end())
    return SymbolType::constant;
  Coff::ScnType type = Coff::getScnType(header->second);
  return type == Coff::code || type == Coff::romdata ? SymbolType::address : SymbolType::constant;
}

Symbol shortSymbol(const std::string& name, SymbolType type, uint32_t value) {
  Symbol symbol;
  std::size_t length = std::min<std::size_t>(name.size(), Symbol::MAX_LENGTH);
  symbol.NameLen = static_cast<int8_t>(length);
  std::memcpy(symbol.Name, name.data(), length);
  symbol.SymbolType = static_cast<unsigned char>(type);
  symbol.SymbolValue = static_cast<int16_t>(value & 0xFFFF);
  return symbol;
}

// A length byte is read as signed, so a name is cut to 127 characters: the
// byte then always counts the characters that follow it.
LongSymbol longSymbol(const std::string& name, SymbolType type, uint32_t value) {
  LongSymbol symbol;
  symbol.Name = name.substr(0, kLongNameLength);
  symbol.NameLen = static_cast<int8_t>(symbol.Name.size());
  symbol.Type = static_cast<int16_t>(type);
  symbol.Value = static_cast<int32_t>(value);
  return symbol;
}

} // namespace

// One short and one long record per symbol defined in a section, in table
// order, so that both lists hold a symbol at the same place.
void Coff2Cod::createSymbolTables(Coff& coff) {
  const std::vector<syment>& symbols = coff.cSymTbl;
  for (std::size_t i = 0; i < symbols.size(); i += 1 + static_cast<uint8_t>(symbols[i].n_numaux)) {
    const syment& entry = symbols[i];
    if (!isTaken(entry))
      continue;
    std::string name = Coff::getName(entry, coff.cStrTbl);
    // A record without a name reads as an unused slot, and a long one would
    // end its block for a reader: such a symbol cannot be stored.
    if (name.empty())
      continue;
    SymbolType type = symbolType(coff, entry.n_scnum);
    cSymbols.push_back(shortSymbol(name, type, entry.n_value));
    cLongSymbols.push_back(longSymbol(name, type, entry.n_value));
  }
}

#ifndef OSTREL_TESTS_COD_CODIMAGES_H
#define OSTREL_TESTS_COD_CODIMAGES_H

#include <string>

#include "Cod.h"

// Records and images the packing, writer and reader tests share.
inline std::list<Symbol> symbols(int count) {
  std::list<Symbol> list;
  for (int i = 0; i < count; ++i)
    list.push_back(Symbol("s" + std::to_string(i), SymbolType::address, static_cast<int16_t>(i + 1)));
  return list;
}

inline std::list<LineInfo> lines(int count) {
  std::list<LineInfo> list;
  for (int i = 0; i < count; ++i)
    list.push_back(LineInfo(1, 0x80, static_cast<int16_t>(i + 1), static_cast<int16_t>(i)));
  return list;
}

inline std::list<MemoryMap> ranges(int count) {
  std::list<MemoryMap> list;
  for (int i = 0; i < count; ++i)
    list.push_back(MemoryMap(static_cast<int16_t>(2 * i + 2), static_cast<int16_t>(2 * i + 3)));
  return list;
}

inline std::list<SourceName> sourceNames(int count) {
  std::list<SourceName> list;
  for (int i = 0; i < count; ++i)
    list.push_back(SourceName("f" + std::to_string(i) + ".c"));
  return list;
}

inline LongSymbol longSymbol(const std::string& name) {
  LongSymbol symbol;
  symbol.NameLen = static_cast<int8_t>(name.size());
  symbol.Name = name;
  symbol.Type = 46;
  symbol.Value = 0x01020304;
  return symbol;
}

// An image with every table, each at or just past a block limit. Its block
// numbers: directories 0 and 1, code 2 to 4, symbols 5 and 6, source names 7
// and 8, lines of page 0 9 and 10, local groups 11 and 12, memory ranges of
// page 1 13 and 14, long symbols 15 and 16, debug messages 17. The file name
// is the file the writer opens, kept whole in a field of 63 characters: a
// test names it relative to the directory it works in (WorkingDirectory.h),
// not as a path under TMPDIR.
inline Cod fullImage(const std::string& fileName = "full.cod") {
  Cod cod;
  cod.cDirectory.resize(2);
  setText(cod.cDirectory[0].SourceLen, cod.cDirectory[0].Source, fileName);
  cod.cDirectory[1].HighAddr = 1;
  cod.cRawDataMap.resize(2);
  cod.cRawDataMap[0][5].Bytes[0] = 0x55;
  cod.cRawDataMap[0][0].Bytes[0] = 0x11;
  cod.cRawDataMap[1][2].Bytes[511] = 0x22;
  cod.cSymbols = symbols(33);
  cod.cSourceNames = sourceNames(9);
  cod.cLineInfoTable.resize(2);
  cod.cLineInfoTable[0] = lines(86);
  cod.cLocalGroups.push_back(LocalGroup(0x10, 0x20, symbols(32)));
  cod.cMemoryMapList.resize(2);
  cod.cMemoryMapList[1] = ranges(129);
  for (char c = 'a'; c < 'f'; ++c)
    cod.cLongSymbols.push_back(longSymbol(std::string(121, c)));
  cod.cDebugMsgs.push_back(DebugMsg(0x1234, 'E', 3, "msg"));
  return cod;
}

// Nothing but directories, each one block.
inline Cod imageOfDirectories(int count, const std::string& fileName = "big.cod") {
  Cod cod;
  cod.cDirectory.resize(static_cast<std::size_t>(count));
  setText(cod.cDirectory[0].SourceLen, cod.cDirectory[0].Source, fileName);
  cod.cRawDataMap.resize(static_cast<std::size_t>(count));
  cod.cLineInfoTable.resize(static_cast<std::size_t>(count));
  cod.cMemoryMapList.resize(static_cast<std::size_t>(count));
  return cod;
}

#endif

// Any byte string as a COD file: the reader must refuse it with a message or
// give an image that dumps, numbers and packs without tripping a check.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "BlockPacker.h"
#include "Cod.h"
#include "Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Error::quiet(true);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<Cod> cod = Cod::make(in, "fuzz.cod");
  if (!cod)
    return 0;
  std::ostringstream dump;
  cod->print(dump);
  if (!cod->preWrite())
    return 0;
  std::list<Block> blocks;
  for (const std::map<int, Block>& page : cod->cRawDataMap)
    Cod::makeRawDataBlockList(page, blocks);
  makeBlockList(cod->cSymbols, blocks);
  makeBlockList(cod->cSourceNames, blocks);
  for (const std::list<LineInfo>& page : cod->cLineInfoTable)
    makeBlockList(page, blocks);
  for (const std::list<MemoryMap>& page : cod->cMemoryMapList)
    makeBlockList(page, blocks);
  Cod::makeLocalGroupBlockList(cod->cLocalGroups, blocks);
  Cod::makeLongSymbolBlockList(cod->cLongSymbols, blocks);
  Cod::makeDebugMsgBlockList(cod->cDebugMsgs, blocks);
  return 0;
}

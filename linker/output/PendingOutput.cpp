// Stand-ins for the output steps until they are built: each step that can
// fail says so, so a link ends with a clear message where the first one runs.
#include "Linker.h"
#include "Invariant.h"
#include "MapFile.h"

namespace {
bool notBuilt(const char* step, std::string& err) {
  err = std::string("the link step '") + step + "' is not built yet.";
  return false;
}
} // namespace

bool Linker::buildOutputScnNum(std::string& err) { return notBuilt("buildOutputScnNum", err); }
bool Linker::buildOutputSymbolTbl(std::string& err) { return notBuilt("buildOutputSymbolTbl", err); }
bool Linker::buildOutputRawData(std::string& err) { return notBuilt("buildOutputRawData", err); }
bool Linker::buildOutputLineInfo(std::string& err) { return notBuilt("buildOutputLineInfo", err); }
bool Linker::addInitScnNames(std::string& err) { return notBuilt("addInitScnNames", err); }
bool Linker::buildOutputScnHdrs(std::string& err) { return notBuilt("buildOutputScnHdrs", err); }
bool Linker::buildOutputHdrs(std::string& err) { return notBuilt("buildOutputHdrs", err); }
void Linker::buildOutputHoles() {}
void Linker::fillCB(void*, const std::string&, uint32_t, uint32_t, const std::string&) {}
void Linker::buildOutputHole(const std::string&, uint32_t, uint32_t, const std::string&) {}
void Linker::writeErrorMapFile() {}

uint32_t Linker::calcProgMemSize() const {
  uint32_t size = 0;
  for (const Memory& page : cCodePage)
    size += page.size();
  return size;
}

uint16_t Linker::bytesPerLocation(MemType type) const {
  INVARIANT(type == rom || type == ram);
  uint16_t width = type == rom ? cRomWidthBits : cRamWidthBits;
  INVARIANT(width != 0);
  return static_cast<uint16_t>((width + 7) / 8);
}

bool MapFile::write(const std::string&, Coff&, uint32_t) { return false; }

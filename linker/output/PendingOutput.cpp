// Stand-ins for the map files until they are built.
#include "Linker.h"
#include "MapFile.h"

void Linker::writeErrorMapFile() {}

uint64_t Linker::calcProgMemSize() const {
  uint64_t size = 0;
  for (const Memory& page : cCodePage)
    size += page.size();
  return size;
}

bool MapFile::write(const std::string&, Coff&, uint32_t) { return false; }

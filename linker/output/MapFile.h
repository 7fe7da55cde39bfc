#ifndef OSTREL_LINKER_OUTPUT_MAPFILE_H
#define OSTREL_LINKER_OUTPUT_MAPFILE_H

#include <cstdint>
#include <string>

#include "Coff.h"
#include "MapFileRecords.h"

// The map file of a successful link, written from the finished executable
// alone: its sections, the program memory they use, and its symbols by name
// and by address.
class MapFile {
public:
  // The words of the map file's columns; a value outside its enumeration
  // gives the empty text (a location stops the program: nothing makes one).
  static std::string strType(Coff::ScnType type);
  static std::string strLocation(SectionInfo::Location location);
  static std::string strStorageClass(SymbolInfo::StorageClass storageClass);
  static std::string strKind(SymbolInfo::Kind kind);

  // progMemSize: the program-memory locations of the link (all CODEPAGE
  // regions). The file replaces an older one only when written whole; false
  // after one reported error.
  static bool write(const std::string& mapName, const Coff& output, uint64_t progMemSize);
};

#endif

#ifndef OSTREL_LINKER_OUTPUT_MAPFILERECORDS_H
#define OSTREL_LINKER_OUTPUT_MAPFILERECORDS_H

#include <cstdint>
#include <ostream>
#include <string>

#include "Coff.h"

// One section of the executable as the map file shows it. Addresses count
// locations of the section's memory, sizes bytes.
class SectionInfo {
public:
  // Fixed underlying types: a value outside an enumeration is defined, and its dump says so.
  enum Location : int { progMem = 0, dataMem = 1 };

  SectionInfo(const std::string& name, uint32_t address, uint32_t size, Location location, Coff::ScnType type,
              bool abs, bool shared, bool access);
  void print(std::ostream& os) const;

  std::string cName;
  uint32_t cAddress;
  uint32_t cSize;
  Location cLocation;
  Coff::ScnType cType;
  bool cAbs;
  bool cShared;
  bool cAccess;
};

// One symbol of the executable that lies in a section, with the source file
// that was open where the symbol table lists it.
class SymbolInfo {
public:
  enum StorageClass : int { ext = 0, stat = 1 };
  enum Kind : int { function = 0, variable = 1 };

  SymbolInfo(const std::string& name, uint32_t address, SectionInfo::Location location, StorageClass storageClass,
             Kind kind, const std::string& file);
  void print(std::ostream& os) const;

  std::string cName;
  uint32_t cAddress;
  SectionInfo::Location cLocation;
  StorageClass cStorageClass;
  Kind cKind;
  std::string cFile;
};

// Orders for sorting; none breaks ties.
bool sectioninfo_address_less(const SectionInfo& a, const SectionInfo& b);
bool symbolinfo_address_less(const SymbolInfo& a, const SymbolInfo& b);
// Bytes compared as unsigned values, a name before its extensions, no case folding.
bool symbolinfo_name_less(const SymbolInfo& a, const SymbolInfo& b);

#endif

#ifndef OSTREL_LINKER_OUTPUT_MAPFILE_H
#define OSTREL_LINKER_OUTPUT_MAPFILE_H

#include <cstdint>
#include <string>

#include "Coff.h"

// The map file of a successful link, written from the output executable.
class MapFile {
public:
  static bool write(const std::string& name, Coff& output, uint32_t progMemSize);
};

#endif

#ifndef OSTREL_COD_LSTLINE_H
#define OSTREL_COD_LSTLINE_H

#include <cstring>
#include <string>

#include "CoffRecords.h"

// One line entry of a code section with that section's name: the listing
// reaches the section's start address and contents through the name.
class LstLine {
public:
  LstLine() { std::memset(&lineno, 0, sizeof lineno); }
  LstLine(const std::string& secName, const coff_lineno& lineno) : secName(secName), lineno(lineno) {}

  std::string secName;
  coff_lineno lineno;
};

#endif

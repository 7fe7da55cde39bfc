#ifndef OSTREL_TESTS_COD_EXECUTABLES_H
#define OSTREL_TESTS_COD_EXECUTABLES_H

// Linked executables for the converter's tests, encoded by the fixture
// builder, and what the tests need around them.
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>

#include "Coff.h"
#include "CoffBuilder.h"
#include "Error.h"
#include "RunProgram.h"

namespace fixture {

// Section flags and storage classes as the format numbers them.
const uint32_t code = 0x20, idata = 0x40, udata = 0x80, romdata = 0x100;
const int8_t cExt = 2, cStat = 3, cLabel = 6, cFile = 103;

// Processor codes and ROM widths of three table rows.
const uint32_t core14 = 0x0101;  // K14-001
const uint32_t core16 = 0x018a;  // K16-138
const uint32_t core16e = 0x0195; // K16E-149

inline CoffBuilder executable(uint32_t procType, uint32_t romWidth) {
  CoffBuilder coff;
  coff.flags = 0x0002;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, procType, romWidth, 8);
  return coff;
}

inline CoffBuilder::Section section(const std::string& name, uint32_t flags, const std::string& data,
                                    uint32_t paddr) {
  CoffBuilder::Section s(name, flags, data);
  s.paddr = paddr;
  return s;
}

inline CoffBuilder::Symbol fileSymbol(const std::string& name, uint32_t incline = 0) {
  return CoffBuilder::Symbol(".file", 0, -2, 0, cFile, {CoffBuilder::file(name, incline)});
}

// Markers the listing reads by name; debug symbols, so that no COD symbol is made.
inline CoffBuilder::Symbol marker(const std::string& name, uint32_t value = 0) {
  return CoffBuilder::Symbol(name, value, -2, 0, 0);
}

// Little-endian 16-bit words as section contents.
inline std::string words(std::initializer_list<uint16_t> values) {
  std::string bytes;
  for (uint16_t value : values)
    bytes += CoffBuilder::u16(value);
  return bytes;
}

// Bytes 0, 1, 2 ... wrapping at 251, so that any two stretches differ.
inline std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The executable in a file, read back as the converter's main reads it.
inline std::unique_ptr<Coff> readExecutable(const CoffBuilder& builder, const std::string& path) {
  writeFile(path, builder.build().bytes);
  return std::unique_ptr<Coff>(Coff::make(path));
}

// Local time is UTC in these tests, so dates and times are known.
inline void useUtc() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

} // namespace fixture

#endif

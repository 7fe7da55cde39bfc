// Reads an arbitrary byte string as a COFF image, then verifies, copies and
// dumps what was read. Nothing may crash, hang, leak or read out of bounds.
//
// A section name that the string table lacks ends the program by design (a
// fatal report), which a fuzzer would take for a crash. So the image is read
// first with every such name made inline, which yields the string table the
// real read will use; the real image is read only when all its section names
// are in it, and when no changed byte lies inside the symbol or string table
// (a damaged image may let its tables overlap its headers).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Coff.h"
#include "Error.h"

namespace {

uint16_t u16At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t u32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return static_cast<uint32_t>(u16At(bytes, offset)) | static_cast<uint32_t>(u16At(bytes, offset + 2)) << 16;
}

// Offsets of the section headers that the file holds whole.
std::vector<std::size_t> sectionHeaders(const std::vector<uint8_t>& bytes) {
  std::vector<std::size_t> offsets;
  if (bytes.size() < 20)
    return offsets;
  std::size_t first = 20 + u16At(bytes, 16);
  for (std::size_t k = 0; k < u16At(bytes, 2); ++k) {
    std::size_t offset = first + 40 * k;
    if (offset + 40 > bytes.size())
      break;
    offsets.push_back(offset);
  }
  return offsets;
}

// Whether a byte lies in what the reader takes for the symbol or string table.
// Without symbols the string table lies behind every section header.
bool inTables(const std::vector<uint8_t>& bytes, std::size_t offset) {
  uint64_t nsyms = u32At(bytes, 12);
  if (nsyms == 0)
    return false;
  uint64_t symbols = u32At(bytes, 8);
  uint64_t strings = symbols + 18 * nsyms;
  uint64_t length = strings + 4 <= bytes.size() ? u32At(bytes, strings) : 0;
  return (offset >= symbols && offset < strings) || (offset >= strings && offset < strings + std::max<uint64_t>(length, 4));
}

std::unique_ptr<Coff> read(std::vector<uint8_t>& bytes) {
  std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr)
    return nullptr;
  std::unique_ptr<Coff> coff(Coff::make(file, 0, "fuzz.o"));
  std::fclose(file);
  return coff;
}

// Dumping megabytes of zero-filled contents finds nothing and slows the search.
bool smallContents(const Coff& coff) {
  uint64_t total = 0;
  for (const auto& entry : coff.cRawData)
    total += entry.second.size();
  return total <= 64 * 1024;
}

void exercise(Coff& coff) {
  coff.verify();
  Coff copy(coff);
  if (smallContents(copy)) {
    std::ostringstream dump;
    copy.print(dump);
  }
  for (const syment& sym : coff.cSymTbl)
    if (!Coff::needsString(sym) || (sym._n_offset <= 0x7FFFFFFF && coff.cStrTbl.count(sym._n_offset)))
      Coff::getName(sym, coff.cStrTbl);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  if (size == 0)
    return 0;
  std::vector<uint8_t> original(data, data + size);

  std::vector<uint8_t> inlineNames = original;
  bool tablesChanged = false;
  for (std::size_t offset : sectionHeaders(inlineNames)) {
    if (u32At(inlineNames, offset) != 0)
      continue;
    inlineNames[offset] = 'x';
    tablesChanged = tablesChanged || inTables(original, offset);
  }
  std::unique_ptr<Coff> coff = read(inlineNames);
  if (!coff || tablesChanged)
    return 0;
  exercise(*coff);

  for (std::size_t offset : sectionHeaders(original)) {
    uint32_t name = u32At(original, offset + 4);
    if (u32At(original, offset) == 0 && (name > 0x7FFFFFFF || coff->cStrTbl.count(static_cast<int>(name)) == 0))
      return 0;
  }
  // Names decide nothing else, so the real read must succeed as well.
  std::unique_ptr<Coff> real = read(original);
  if (!real)
    __builtin_trap();
  exercise(*real);
  return 0;
}

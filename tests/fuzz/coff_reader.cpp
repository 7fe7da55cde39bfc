// Reads an arbitrary byte string as a COFF image, then verifies, copies and
// dumps what was read, lays it out and writes it, and reads the written image
// back. Nothing may crash, hang, leak or read out of bounds; an image that was
// written must read back with the same contents and write again byte for byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Coff.h"
#include "Error.h"
#include "FuzzSupport.h"

namespace {

using fuzz::check;

// Dumping megabytes of zero-filled contents finds nothing and slows the search.
bool smallContents(const Coff& coff) {
  uint64_t total = 0;
  for (const auto& entry : coff.cRawData)
    total += entry.second.size();
  return total <= 64 * 1024;
}

// The object as Coff::write puts it into a stream; false when the writer refuses it.
bool writeToMemory(Coff& coff, std::vector<uint8_t>& bytes) {
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* stream = ::open_memstream(&buffer, &length);
  check(stream != nullptr);
  bool written = coff.write(stream, 0);
  std::fclose(stream);
  bytes.assign(buffer, buffer + length);
  std::free(buffer);
  return written;
}

// Records of a section; a section without any may have no entry at all.
template <class Record>
std::vector<Record> recordsOf(const std::map<std::string, std::vector<Record>>& table, const std::string& name) {
  auto found = table.find(name);
  return found == table.end() ? std::vector<Record>() : found->second;
}

template <class Record> bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Record& x, const Record& y) {
           return std::memcmp(&x, &y, sizeof x) == 0;
         });
}

bool sameContents(const Coff& a, const Coff& b) {
  if (a.cScnNum != b.cScnNum || a.cStrTbl != b.cStrTbl || a.cAuxType != b.cAuxType ||
      a.cSymTbl.size() != b.cSymTbl.size() ||
      (!a.cSymTbl.empty() && std::memcmp(a.cSymTbl.data(), b.cSymTbl.data(), a.cSymTbl.size() * sizeof(syment)) != 0))
    return false;
  for (const auto& section : a.cScnNum) {
    const std::string& name = section.second;
    auto rawA = a.cRawData.find(name), rawB = b.cRawData.find(name);
    std::size_t sizeA = rawA == a.cRawData.end() ? 0 : rawA->second.size();
    std::size_t sizeB = rawB == b.cRawData.end() ? 0 : rawB->second.size();
    // The file holds no contents for uninitialised data: what a damaged file
    // had there comes back as zeros.
    auto header = a.cScnHdr.find(name);
    bool bss = header != a.cScnHdr.end() && isBssScn(header->second);
    if (sizeA != sizeB ||
        (!bss && sizeA != 0 && std::memcmp(rawA->second.bytes(), rawB->second.bytes(), sizeA) != 0))
      return false;
    if (!sameRecords(recordsOf(a.cRelocs, name), recordsOf(b.cRelocs, name)) ||
        !sameRecords(recordsOf(a.cLineInfo, name), recordsOf(b.cLineInfo, name)))
      return false;
  }
  return true;
}

// Lays out and writes a copy; what the writer accepts must read back as it
// was and write again to the same bytes.
void writeAndReadBack(const Coff& coff) {
  Coff copy(coff);
  std::vector<uint8_t> written;
  if (!writeToMemory(copy, written))
    return;
  check(written.size() == copy.size());
  std::unique_ptr<Coff> back = fuzz::readImage(written, 0, "written.o");
  check(back != nullptr);
  check(sameContents(copy, *back));
  std::vector<uint8_t> again;
  check(writeToMemory(*back, again));
  check(again == written);
}

void exercise(Coff& coff) {
  coff.verify();
  Coff copy(coff);
  if (smallContents(copy)) {
    std::ostringstream dump;
    copy.print(dump);
  }
  for (const syment& sym : coff.cSymTbl)
    if (!Coff::needsString(sym) || fuzz::nameKnown(sym._n_offset, coff))
      Coff::getName(sym, coff.cStrTbl);
  writeAndReadBack(coff);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  if (size == 0)
    return 0;
  std::vector<uint8_t> original(data, data + size);
  if (!fuzz::fewZeroFilledBytes(original, 0))
    return 0;
  bool changedTables = false;
  std::unique_ptr<Coff> inlineNamed = fuzz::readInlineNamed(original, 0, "fuzz.o", changedTables);
  if (!inlineNamed || changedTables)
    return 0;
  exercise(*inlineNamed);
  std::unique_ptr<Coff> real = fuzz::readScreened(original, "fuzz.o");
  if (real)
    exercise(*real);
  return 0;
}

// Reads an arbitrary byte string as a library file, then rebuilds the index,
// copies members out, dumps, writes the library and reads it back. Nothing may
// crash, hang, leak or read out of bounds; a library that was written must
// read back with the same members and index, and write again byte for byte.
//
// A name that a member's string table lacks ends the program by design (a
// fatal report: a section name in the object reader, an external definition
// in the index), which a fuzzer would take for a crash. So each member that
// the library reader will reach is first read with its section names made
// inline, which yields the string table the real read will use; the library
// is read only when every such name is found, and when no changed byte lies
// inside a member's symbol or string table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Archive.h"
#include "Coff.h"
#include "Error.h"
#include "FuzzSupport.h"

namespace {

const std::size_t kMagicLength = 8;
const std::size_t kHeaderLength = sizeof(ar_hdr);

uint16_t u16At(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t u32At(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return static_cast<uint32_t>(u16At(bytes, offset)) | static_cast<uint32_t>(u16At(bytes, offset + 2)) << 16;
}

// Offsets of the section headers of the image at base that the file holds whole.
std::vector<uint64_t> sectionHeaders(const std::vector<uint8_t>& bytes, uint64_t base) {
  std::vector<uint64_t> offsets;
  if (base + 20 > bytes.size())
    return offsets;
  uint64_t first = base + 20 + u16At(bytes, base + 16);
  for (uint64_t k = 0; k < u16At(bytes, base + 2); ++k) {
    uint64_t offset = first + 40 * k;
    if (offset + 40 > bytes.size())
      break;
    offsets.push_back(offset);
  }
  return offsets;
}

bool within(uint64_t offset, uint64_t start, uint64_t length) { return offset >= start && offset - start < length; }

// Whether a byte lies in what the reader takes for the image's symbol or
// string table, or for a section's contents, relocations or line entries
// (GNU line entries decide how many entries a section keeps).
bool inTables(const std::vector<uint8_t>& bytes, uint64_t base, uint64_t offset) {
  uint64_t nsyms = u32At(bytes, base + 12);
  if (nsyms != 0) {
    uint64_t symbols = base + u32At(bytes, base + 8);
    uint64_t strings = symbols + 18 * nsyms;
    uint64_t length = strings + 4 <= bytes.size() ? u32At(bytes, strings) : 0;
    if (within(offset, symbols, strings - symbols) || within(offset, strings, std::max<uint64_t>(length, 4)))
      return true;
  }
  bool gnu = u16At(bytes, base + 16) != 16;
  for (uint64_t header : sectionHeaders(bytes, base)) {
    if (within(offset, base + u32At(bytes, header + 20), u32At(bytes, header + 16)) ||
        within(offset, base + u32At(bytes, header + 24), uint64_t(gnu ? 10 : 12) * u16At(bytes, header + 32)) ||
        within(offset, base + u32At(bytes, header + 28), uint64_t(gnu ? 6 : 16) * u16At(bytes, header + 34)))
      return true;
  }
  return false;
}

std::unique_ptr<Coff> readMember(std::vector<uint8_t>& bytes, uint64_t base) {
  std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr)
    return nullptr;
  std::unique_ptr<Coff> coff(Coff::make(file, static_cast<int>(base), "member.o"));
  std::fclose(file);
  return coff;
}

bool nameKnown(uint32_t offset, const Coff& coff) {
  return offset <= 0x7FFFFFFF && coff.cStrTbl.count(static_cast<int>(offset)) != 0;
}

enum class Screen { safe, unsafe, ends };

// Whether the library reader can read the member at base without a fatal
// report; ends when the reader stops at it.
Screen screenMember(const std::vector<uint8_t>& original, uint64_t base, const ar_hdr& hdr, uint64_t& size) {
  std::vector<uint8_t> inlineNames = original;
  bool changed = false;
  for (uint64_t offset : sectionHeaders(original, base)) {
    if (u32At(original, offset) != 0)
      continue;
    inlineNames[offset] = 'x';
    changed = true;
    if (inTables(original, base, offset))
      return Screen::unsafe;
  }
  std::unique_ptr<Coff> coff = readMember(inlineNames, base);
  if (!coff)
    return changed ? Screen::unsafe : Screen::ends;
  for (uint64_t offset : sectionHeaders(original, base))
    if (u32At(original, offset) == 0 && !nameKnown(u32At(original, offset + 4), *coff))
      return Screen::unsafe;
  for (std::size_t i = 0; i < coff->cSymTbl.size(); ++i) {
    const syment& sym = coff->cSymTbl[i];
    if (coff->cAuxType[i] == AUX_NONE && Coff::isExtDefinition(sym) && Coff::needsString(sym) &&
        !nameKnown(sym._n_offset, *coff))
      return Screen::unsafe;
  }
  size = coff->size();
  return Archive::sizeMatches(hdr, size) ? Screen::safe : Screen::ends;
}

// Walks the members as the library reader does.
bool safeToRead(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kMagicLength || std::memcmp(bytes.data(), "!<arch>\n", kMagicLength) != 0)
    return true;
  uint64_t offset = kMagicLength;
  while (offset + kHeaderLength <= bytes.size()) {
    ar_hdr hdr;
    std::memcpy(&hdr, bytes.data() + offset, sizeof hdr);
    offset += kHeaderLength;
    uint64_t size = 0;
    switch (screenMember(bytes, offset, hdr, size)) {
    case Screen::unsafe:
      return false;
    case Screen::ends:
      return true;
    case Screen::safe:
      offset += size;
    }
  }
  return true;
}

std::string scratchFile(const char* name) { return fuzz::privateDirectory() + "/library" + name; }

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    __builtin_trap();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    __builtin_trap();
  std::fclose(file);
}

std::string readBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

std::vector<std::string> indexKeys(const Archive& archive) {
  std::vector<std::string> keys;
  for (const auto& entry : archive.cExtSymbols)
    keys.push_back(entry.first);
  return keys;
}

// Dumping megabytes of zero-filled contents finds nothing and slows the search.
bool smallContents(const Archive& archive) {
  uint64_t total = 0;
  for (const Coff* member : archive.cMemberList)
    for (const auto& entry : member->cRawData)
      total += entry.second.size();
  return total <= 64 * 1024;
}

void exercise(Archive& archive) {
  archive.makeSymbols();
  for (const auto& entry : archive.cExtSymbols)
    delete archive.getCoff(entry.first);
  Archive copy(archive);
  if (smallContents(copy)) {
    std::ostringstream dump;
    copy.print(dump);
  }

  copy.cFileName = scratchFile(".lib");
  if (!copy.write())
    return;
  std::string written = readBytes(copy.cFileName);
  std::unique_ptr<Archive> back(Archive::make(copy.cFileName));
  if (!back || back->cMemberList.size() != copy.cMemberList.size() || indexKeys(*back) != indexKeys(copy))
    __builtin_trap();
  if (!back->write() || readBytes(back->cFileName) != written)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  std::vector<uint8_t> bytes(data, data + size);
  if (!safeToRead(bytes))
    return 0;
  const std::string input = scratchFile(".in");
  writeBytes(input, bytes);
  std::unique_ptr<Archive> archive(Archive::make(input));
  if (archive)
    exercise(*archive);
  std::remove(input.c_str());
  std::remove(scratchFile(".lib").c_str());
  return 0;
}

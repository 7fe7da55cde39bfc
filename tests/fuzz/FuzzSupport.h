#ifndef OSTREL_TESTS_FUZZ_FUZZSUPPORT_H
#define OSTREL_TESTS_FUZZ_FUZZSUPPORT_H

// What the fuzz targets share: reading structure out of the input, one private
// directory per process, and the screening of COFF images.
//
// A name that the string table lacks ends the program by design (a fatal
// report: a section name in the reader, a symbol or source name in a
// converter, an external definition in a library's index), which a fuzzer
// would take for a crash. So an image is first read with its section names
// made inline, which yields the string table the real read will use; the real
// image is read only when every such name is found and when no changed byte
// lies inside what the reader takes for a table (a damaged image may let its
// tables overlap its headers).

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Coff.h"

namespace fuzz {

// Abort with a stack trace: the fuzzer keeps the input that got here.
inline void check(bool condition) {
  if (!condition)
    __builtin_trap();
}

// Numbers and strings taken from the front of the input; zeros once it is used up.
class Input {
public:
  Input(const uint8_t* data, std::size_t size) : cData(data), cSize(size) {}
  bool empty() const { return cAt >= cSize; }
  uint8_t byte() { return cAt < cSize ? cData[cAt++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16() | u16() << 16); }
  std::string bytes(std::size_t count) {
    std::string text;
    while (count-- > 0 && !empty())
      text.push_back(static_cast<char>(byte()));
    return text;
  }
  std::vector<uint8_t> rest() {
    std::vector<uint8_t> tail(cData + std::min(cAt, cSize), cData + cSize);
    cAt = cSize;
    return tail;
  }

private:
  const uint8_t* cData;
  std::size_t cSize;
  std::size_t cAt = 0;
};

// One directory per process under $TMPDIR (or /tmp), made on first use and
// removed when the process ends; the test script gives each target a
// TMPDIR of its own and removes it too, so that nothing stays behind however
// the target ends. Its name is a plain array, which exit handlers can still
// read.
inline char* privateDirectoryName() {
  static char name[PATH_MAX] = "";
  return name;
}

inline void removePrivateDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(privateDirectoryName(), ignored);
}

inline std::string privateDirectory() {
  static const bool made = [] {
    const char* base = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ostrel-fuzz-XXXXXX";
    if (pattern.size() >= PATH_MAX)
      std::abort();
    std::strcpy(privateDirectoryName(), pattern.c_str());
    if (::mkdtemp(privateDirectoryName()) == nullptr)
      std::abort();
    std::atexit(removePrivateDirectory);
    return true;
  }();
  (void)made;
  return privateDirectoryName();
}

// A target that changes its directory would read and write the corpus,
// artifact and dictionary paths of its command line relative to the new one:
// called from LLVMFuzzerInitialize, before the change and before libFuzzer
// reads its arguments, it makes them absolute from where it was started.
inline void absoluteArguments(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  const char* const pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
                                   "-features_dir=", "-mutation_graph_file="};
  texts.assign(*argv, *argv + *argc);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    std::string& text = texts[i];
    std::size_t at = std::string::npos;
    if (text.empty())
      continue;
    if (text[0] != '-') {
      at = 0;
    } else {
      for (const char* flag : pathFlags)
        if (text.compare(0, std::strlen(flag), flag) == 0)
          at = std::strlen(flag);
    }
    if (at == std::string::npos || at == text.size() || text[at] == '/')
      continue;
    text = text.substr(0, at) + (std::filesystem::current_path() / text.substr(at)).string();
  }
  pointers.clear();
  for (std::string& text : texts)
    pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  *argv = pointers.data();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(out));
}

// The whole file, or empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint16_t u16At(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t u32At(const std::vector<uint8_t>& bytes, uint64_t offset) {
  return static_cast<uint32_t>(u16At(bytes, offset)) | static_cast<uint32_t>(u16At(bytes, offset + 2)) << 16;
}

// Offsets of the section headers of the image at base that the file holds whole.
inline std::vector<uint64_t> sectionHeaders(const std::vector<uint8_t>& bytes, uint64_t base) {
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

inline bool within(uint64_t offset, uint64_t start, uint64_t length) {
  return offset >= start && offset - start < length;
}

// Whether a byte lies in what the reader takes for the image's symbol or
// string table, or for a section's contents, relocations or line entries
// (GNU line entries decide how many entries a section keeps).
inline bool inTables(const std::vector<uint8_t>& bytes, uint64_t base, uint64_t offset) {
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

// Whether the image at base keeps its zero-filled contents small. The reader
// gives a section that the file holds no bytes for (s_scnptr 0) its whole
// s_size in zeros, up to a limit of its own; copying, converting and writing
// hundreds of kilobytes of zeros finds nothing and slows every run that meets
// such an image.
inline bool fewZeroFilledBytes(const std::vector<uint8_t>& bytes, uint64_t base) {
  uint64_t total = 0;
  for (uint64_t header : sectionHeaders(bytes, base))
    if (u32At(bytes, header + 20) == 0)
      total += u32At(bytes, header + 16);
  return total <= 64 * 1024;
}

// The image at base of the bytes, read from memory as the library reader reads its members.
inline std::unique_ptr<Coff> readImage(const std::vector<uint8_t>& bytes, uint64_t base, const std::string& name) {
  return std::unique_ptr<Coff>(Coff::make(reinterpret_cast<const char*>(bytes.data()), bytes.size(), base, name));
}

inline bool nameKnown(uint32_t offset, const Coff& coff) {
  return offset <= 0x7FFFFFFF && coff.cStrTbl.count(static_cast<int>(offset)) != 0;
}

// The image read with every string-table section name made inline, or null.
// changedTables tells whether a changed byte lies in a table, where the real
// read would see other bytes; changedNames whether any name was made inline.
inline std::unique_ptr<Coff> readInlineNamed(const std::vector<uint8_t>& original, uint64_t base,
                                             const std::string& name, bool& changedTables,
                                             bool* changedNames = nullptr) {
  std::vector<uint8_t> inlineNames = original;
  changedTables = false;
  bool changed = false;
  for (uint64_t offset : sectionHeaders(original, base)) {
    if (u32At(original, offset) != 0)
      continue;
    inlineNames[offset] = 'x';
    changed = true;
    changedTables = changedTables || inTables(original, base, offset);
  }
  if (changedNames != nullptr)
    *changedNames = changed;
  return readImage(inlineNames, base, name);
}

// Whether every section name of the image at base lies in the string table
// that the inline-named read found.
inline bool sectionNamesKnown(const std::vector<uint8_t>& original, uint64_t base, const Coff& inlineNamed) {
  for (uint64_t offset : sectionHeaders(original, base))
    if (u32At(original, offset) == 0 && !nameKnown(u32At(original, offset + 4), inlineNamed))
      return false;
  return true;
}

// The image as the programs read it, when reading it cannot end the program;
// null when it cannot be read, when a section name is missing, or when it
// holds many zero-filled bytes.
inline std::unique_ptr<Coff> readScreened(std::vector<uint8_t>& bytes, const std::string& name) {
  if (!fewZeroFilledBytes(bytes, 0))
    return nullptr;
  bool changedTables = false;
  std::unique_ptr<Coff> inlineNamed = readInlineNamed(bytes, 0, name, changedTables);
  if (!inlineNamed || changedTables || !sectionNamesKnown(bytes, 0, *inlineNamed))
    return nullptr;
  std::unique_ptr<Coff> real = readImage(bytes, 0, name);
  // Names decide nothing else, so the real read must succeed as well.
  check(real != nullptr);
  return real;
}

// Whether every name that a converter reads is in the string table: those of
// the primary entries and of the source-file entries.
inline bool symbolNamesKnown(const Coff& coff) {
  for (std::size_t i = 0; i < coff.cSymTbl.size(); ++i) {
    const syment& entry = coff.cSymTbl[i];
    if (coff.cAuxType[i] == AUX_NONE && Coff::needsString(entry) && !nameKnown(entry._n_offset, coff))
      return false;
    if (coff.cAuxType[i] == AUX_FILE && !nameKnown(auxAs<aux_file>(entry).x_offset, coff))
      return false;
  }
  return true;
}

// Whether the library reader can read the bytes without a fatal report (and
// without many zero-filled bytes). The
// members are walked as the reader walks them, each read with its section
// names made inline; the walk goes on past a member whose header gives another
// size, so it screens at least every member that the reader reaches.
inline bool libraryReadable(const std::vector<uint8_t>& bytes) {
  const uint64_t magicLength = 8, headerLength = 280;
  if (bytes.size() < magicLength || std::memcmp(bytes.data(), "!<arch>\n", magicLength) != 0)
    return true;
  uint64_t offset = magicLength;
  while (offset + headerLength <= bytes.size()) {
    offset += headerLength;
    if (!fewZeroFilledBytes(bytes, offset))
      return false;
    bool changedTables = false, changedNames = false;
    std::unique_ptr<Coff> member = readInlineNamed(bytes, offset, "member.o", changedTables, &changedNames);
    if (!member) // the reader stops here, unless it meets a missing name first
      return !changedNames;
    if (changedTables || !sectionNamesKnown(bytes, offset, *member))
      return false;
    for (std::size_t i = 0; i < member->cSymTbl.size(); ++i) {
      const syment& entry = member->cSymTbl[i];
      if (member->cAuxType[i] == AUX_NONE && Coff::isExtDefinition(entry) && Coff::needsString(entry) &&
          !nameKnown(entry._n_offset, *member))
        return false;
    }
    // The reader walks on by the object as it reads it: with the names made
    // inline, two sections may share a name and the object read shorter.
    std::unique_ptr<Coff> real = readImage(bytes, offset, "member.o");
    if (!real)
      return true;
    offset += real->size();
  }
  return true;
}

} // namespace fuzz

#endif

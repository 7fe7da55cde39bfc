#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <sstream>
#include <vector>

#include "Coff.h"
#include "CoffPiece.h"
#include "Error.h"
#include "InputFile.h"
#include "SymbolWalk.h"

// The reader parses an image that lies whole in memory: a file is read with
// one read, a library once for all its members. It trusts nothing in the
// image: every position and size is taken in 64 bits and tested against the
// image's size before anything is allocated or copied, so a damaged or hostile
// image ends in the failed read of its step.
namespace {

const uint64_t kFileHeaderSize = sizeof(filehdr);
const uint64_t kSectionHeaderSize = sizeof(scnhdr);
const uint64_t kSymbolSize = sizeof(syment);
const uint32_t kStringTableLengthSize = 4;
const int32_t kLargestStringOffset = 0x7FFFFFFF; // string-table keys are int

// Zero bytes stand for the contents of a section that has none in the file
// (uninitialised data). No processor of the family has a memory beyond 2 MB,
// so more than twice that in one object is damage, not data, and must not
// exhaust memory.
const uint64_t kMaxZeroFilledBytes = 4u << 20;

class CoffReader {
public:
  CoffReader(const CoffPiece& piece, const std::string& name) : cPiece(piece), cName(name) {}

  // The messages of a read go out when it ends, unless it only wants a larger piece.
  CoffPieceRead read() {
    cCoff.reset(new Coff);
    cCoff->cFileName = cName;
    bool read = readFileHeader() && settleVariant() && readStringTable() && readSymbolTable() && readSections();
    CoffPieceRead result;
    result.wantsMore = !read && cWantsMore;
    result.reach = cReach;
    if (!result.wantsMore)
      reportMessages();
    if (read)
      result.coff = std::move(cCoff);
    return result;
  }

private:
  // Records the failure of one step; the object built so far goes with the reader.
  bool fail(const char* tail) {
    cMessages.push_back("Coff file '" + cName + "' " + tail);
    return false;
  }

  void reportMessages() {
    for (const std::string& message : cMessages)
      Error::report(Error::error, "Coff::make()", message, false);
    cMessages.clear();
  }

  uint64_t imageSize() const { return cPiece.size; }

  // Bytes missing from a piece that stops short may follow in the file.
  bool inImage(uint64_t offset, uint64_t count) {
    bool in = offset <= cPiece.size && count <= cPiece.size - offset;
    if (!in && !cPiece.reachesFileEnd)
      cWantsMore = true;
    return in;
  }

  // One record of count bytes at an offset in the image; nothing is copied
  // when they are not all there. A read of no bytes fails, as an empty item does.
  bool readAt(uint64_t offset, void* into, uint64_t count) {
    const char* bytes = block(offset, count);
    if (bytes == nullptr)
      return false;
    std::memcpy(into, bytes, count);
    return true;
  }

  // A table of count bytes, in place: null when they are not all there.
  const char* block(uint64_t offset, uint64_t count) {
    if (count == 0 || !inImage(offset, count))
      return nullptr;
    cReach = std::max(cReach, offset + count);
    return cPiece.bytes + offset;
  }

  // The parts of a sound image never overlap, so what the sections take from
  // the file cannot exceed the image. Without this limit, headers that point at
  // one table over and over would multiply it in memory.
  bool takeSectionBytes(uint64_t count) {
    if (count > cSectionBytesLeft) {
      if (!cPiece.reachesFileEnd)
        cWantsMore = true;
      return false;
    }
    cSectionBytesLeft -= count;
    return true;
  }

  bool readFileHeader() {
    if (!readAt(0, &cCoff->cFileHdr, kFileHeaderSize))
      return fail("could not read file header.");
    if (cCoff->cFileHdr.f_magic != F_MAGIC)
      return fail("does not appear to be a valid COFF file.");
    cSectionBytesLeft = cPiece.sectionBudget;
    return true;
  }

  // f_opthdr 16 is the native variant; any other value is the GNU variant,
  // which is reported once and then read all the same.
  bool settleVariant() {
    cGnu = cCoff->cFileHdr.f_opthdr != OPTHDR_SIZE;
    if (cGnu) {
      fail("missing optional file header.");
      return true;
    }
    if (!readAt(kFileHeaderSize, &cCoff->cOptHdr, sizeof(opthdr)))
      return fail("could not read optional file header.");
    return true;
  }

  uint64_t sectionHeaderOffset(uint64_t k) const {
    return kFileHeaderSize + cCoff->cFileHdr.f_opthdr + kSectionHeaderSize * k;
  }

  uint64_t relocSize() const { return cGnu ? sizeof(gnu_reloc) : sizeof(reloc); }
  uint64_t lineSize() const { return cGnu ? sizeof(gnu_lineno) : sizeof(coff_lineno); }

  // The string table lies behind the symbol table. An image without symbols
  // (a stripped executable) has it where the layout ends: behind the last
  // contents, relocations and line entries, or behind the section headers.
  bool locateStringTable(uint64_t& offset) {
    const filehdr& hdr = cCoff->cFileHdr;
    if (hdr.f_nsyms != 0) {
      offset = uint64_t(hdr.f_symptr) + kSymbolSize * hdr.f_nsyms;
      return true;
    }
    offset = sectionHeaderOffset(hdr.f_nscns);
    for (uint64_t k = 0; k < hdr.f_nscns; ++k) {
      scnhdr scn;
      if (!readAt(sectionHeaderOffset(k), &scn, sizeof scn))
        return fail("could not read section header.");
      // The reader follows nothing of a section of size 0, so its pointers
      // cannot tell where the layout ends.
      if (scn.s_size == 0)
        continue;
      if (scn.s_scnptr != 0)
        offset = std::max(offset, uint64_t(scn.s_scnptr) + scn.s_size);
      if (scn.s_nreloc != 0)
        offset = std::max(offset, uint64_t(scn.s_relptr) + relocSize() * scn.s_nreloc);
      if (scn.s_nlnno != 0)
        offset = std::max(offset, uint64_t(scn.s_lnnoptr) + lineSize() * scn.s_nlnno);
    }
    return true;
  }

  bool readStringTable() {
    cNextFreeOffset = kStringTableLengthSize;
    uint64_t position;
    if (!locateStringTable(position))
      return false;
    // Where an image without symbols ends, it may hold no string table at all;
    // where a piece ends, the file may hold one all the same.
    if (cCoff->cFileHdr.f_nsyms == 0 && position >= imageSize()) {
      if (cPiece.reachesFileEnd)
        return true;
      cWantsMore = true;
      return false;
    }
    uint32_t length;
    if (!readAt(position, &length, sizeof length))
      return fail("could not read string table length.");
    if (length < kStringTableLengthSize || length > uint32_t(kLargestStringOffset))
      return fail("could not read string table.");
    // A length of 4 is the table without strings, as the writer makes it.
    if (length == kStringTableLengthSize)
      return true;
    const uint64_t bodySize = length - kStringTableLengthSize;
    const char* body = block(position + kStringTableLengthSize, bodySize);
    if (body == nullptr)
      return fail("could not read string table.");
    parseStrings(body, bodySize);
    return true;
  }

  // Each string ends with a NUL; the walk stops at an empty string or at a
  // tail without NUL, and the GNU file names go on from where it stopped.
  void parseStrings(const char* body, std::size_t size) {
    std::map<int, std::string>& strings = cCoff->cStrTbl;
    std::size_t p = 0;
    while (p < size) {
      const void* nul = std::memchr(body + p, '\0', size - p);
      if (nul == nullptr)
        break;
      std::size_t end = static_cast<const char*>(nul) - body;
      if (end == p)
        break;
      // Keys grow with every string: each goes behind the last.
      strings.emplace_hint(strings.end(), static_cast<int>(p + kStringTableLengthSize), std::string(body + p, end - p));
      p = end + 1;
    }
    cNextFreeOffset = static_cast<int32_t>(p + kStringTableLengthSize);
  }

  bool readSymbolTable() {
    uint64_t count = cCoff->cFileHdr.f_nsyms;
    // A stripped image has no symbols, and that is no failure.
    if (count == 0)
      return true;
    const syment* slots = reinterpret_cast<const syment*>(block(cCoff->cFileHdr.f_symptr, kSymbolSize * count));
    if (slots == nullptr || !walkSymbols(slots, count))
      return fail("could not read symbol table.");
    return true;
  }

  // Aux entries are recognised only through their primary's kind: a primary
  // of no known kind is followed by primaries. A primary whose aux entries
  // would run past the table is kept alone and ends the walk. A negative aux
  // count cannot be walked at all.
  bool walkSymbols(const syment* slots, uint64_t count) {
    std::vector<syment>& symbols = cCoff->cSymTbl;
    std::vector<int>& kinds = cCoff->cAuxType;
    symbols.reserve(count);
    kinds.reserve(count);
    for (uint64_t i = 0; i < count;) {
      int numaux = slots[i].n_numaux;
      if (numaux < 0)
        return false;
      symbols.push_back(slots[i]);
      kinds.push_back(AUX_NONE);
      int kind = hasAux(slots[i]);
      // The file name moves even when the aux entries are then dropped.
      syment firstAux;
      if (cGnu && kind == AUX_FILE && i + 1 < count) {
        firstAux = slots[i + 1];
        if (!moveFileName(firstAux))
          return false;
      }
      if (kind == AUX_NONE) {
        ++i;
        continue;
      }
      if (i + numaux >= count)
        break;
      uint64_t next = nextPrimary(slots[i], i, count);
      for (uint64_t k = i + 1; k < next; ++k) {
        bool rewritten = k == i + 1 && cGnu && kind == AUX_FILE;
        symbols.push_back(rewritten ? firstAux : slots[k]);
        kinds.push_back(k == i + 1 ? kind : AUX_FCN_CALLS);
      }
      i = next;
    }
    return true;
  }

  // A GNU .file aux entry holds the name itself, cut at its 18 bytes when it
  // has no NUL. The name moves into the string table and the entry becomes an
  // aux_file that points at it; bytes 8 to 17 stay as they were.
  bool moveFileName(syment& slot) {
    const char* text = reinterpret_cast<const char*>(&slot);
    std::size_t length = 0;
    while (length < sizeof slot && text[length] != '\0')
      ++length;
    std::string name(text, length);
    if (int64_t(cNextFreeOffset) + int64_t(length) + 1 > kLargestStringOffset)
      return false;
    aux_file& aux = auxAs<aux_file>(slot);
    aux.x_offset = static_cast<uint32_t>(cNextFreeOffset);
    aux.x_incline = 0;
    cCoff->cStrTbl[cNextFreeOffset] = name;
    cNextFreeOffset += static_cast<int32_t>(length + 1);
    return true;
  }

  bool readSections() {
    for (uint64_t k = 0; k < cCoff->cFileHdr.f_nscns; ++k)
      if (!readSection(k))
        return false;
    return true;
  }

  bool readSection(uint64_t k) {
    scnhdr hdr;
    if (!readAt(sectionHeaderOffset(k), &hdr, sizeof hdr))
      return fail("could not read section header.");
    // A missing name ends the program, whatever piece it is read from: what
    // was to be reported goes out first.
    std::string_view found;
    if (!Coff::findName(hdr, cCoff->cStrTbl, found))
      reportMessages();
    std::string name = Coff::getName(hdr, cCoff->cStrTbl);
    cCoff->cScnHdr[name] = hdr;
    cCoff->cScnNum[static_cast<int>(k + 1)] = name;
    // A section of size 0 has nothing more, whatever its counts say.
    if (hdr.s_size == 0)
      return true;
    return readRawData(hdr, name) && readLineNumbers(hdr, name) && readRelocations(hdr, name);
  }

  // Contents that the file does not hold (s_scnptr 0) read as zero bytes; the
  // flags are not consulted.
  bool readRawData(const scnhdr& hdr, const std::string& name) {
    if (hdr.s_scnptr == 0) {
      if (hdr.s_size > kMaxZeroFilledBytes - cZeroFilledBytes)
        return fail("could not read raw data.");
      cZeroFilledBytes += hdr.s_size;
      cCoff->cRawData[name] = Data(hdr.s_size);
      return true;
    }
    const char* contents = block(hdr.s_scnptr, hdr.s_size);
    if (contents == nullptr || !takeSectionBytes(hdr.s_size))
      return fail("could not read raw data.");
    cCoff->cRawData[name] = Data(hdr.s_size, contents);
    return true;
  }

  const char* table(uint32_t pointer, uint64_t count, uint64_t recordSize) {
    uint64_t bytes = recordSize * count;
    const char* records = block(pointer, bytes);
    return records != nullptr && takeSectionBytes(bytes) ? records : nullptr;
  }

  bool readLineNumbers(const scnhdr& hdr, const std::string& name) {
    if (hdr.s_nlnno == 0)
      return true;
    const char* records = table(hdr.s_lnnoptr, hdr.s_nlnno, lineSize());
    if (records == nullptr)
      return fail("could not read line numbers.");
    std::vector<coff_lineno>& lines = cCoff->cLineInfo[name];
    if (!cGnu) {
      const coff_lineno* native = reinterpret_cast<const coff_lineno*>(records);
      lines.insert(lines.end(), native, native + hdr.s_nlnno);
      return true;
    }
    appendGnuLines(reinterpret_cast<const gnu_lineno*>(records), hdr.s_nlnno, lines);
    // Only function starts: the section gets no line entries and no key.
    if (lines.empty())
      cCoff->cLineInfo.erase(name);
    return true;
  }

  // A GNU record with line 0 starts a function and stores nothing; the lines
  // after it carry that function's index. Each section starts with index 0.
  static void appendGnuLines(const gnu_lineno* records, uint64_t count, std::vector<coff_lineno>& lines) {
    uint32_t function = 0;
    for (uint64_t k = 0; k < count; ++k) {
      if (records[k].l_lnno == 0) {
        function = records[k].l_symndx;
        continue;
      }
      coff_lineno line;
      line.l_srcndx = 0;
      line.l_lnno = records[k].l_lnno;
      line.l_paddr = records[k].l_paddr;
      line.l_flags = LINENO_HASFCN;
      line.l_fcnndx = function;
      lines.push_back(line);
    }
  }

  bool readRelocations(const scnhdr& hdr, const std::string& name) {
    if (hdr.s_nreloc == 0)
      return true;
    const char* records = table(hdr.s_relptr, hdr.s_nreloc, relocSize());
    if (records == nullptr)
      return fail("could not read relocation info.");
    std::vector<reloc>& relocs = cCoff->cRelocs[name];
    if (!cGnu) {
      const reloc* native = reinterpret_cast<const reloc*>(records);
      relocs.insert(relocs.end(), native, native + hdr.s_nreloc);
      return true;
    }
    // The GNU type is not ours to interpret: every entry becomes RELOCT_LOW.
    const gnu_reloc* gnu = reinterpret_cast<const gnu_reloc*>(records);
    for (uint64_t k = 0; k < hdr.s_nreloc; ++k) {
      reloc entry;
      entry.r_vaddr = gnu[k].r_vaddr;
      entry.r_symndx = gnu[k].r_symndx;
      entry.r_offset = 0;
      entry.r_type = RELOCT_LOW;
      relocs.push_back(entry);
    }
    return true;
  }

  CoffPiece cPiece;
  std::string cName;
  std::unique_ptr<Coff> cCoff;
  std::vector<std::string> cMessages;
  bool cWantsMore = false;
  uint64_t cReach = 0;
  bool cGnu = false;
  int32_t cNextFreeOffset = kStringTableLengthSize;
  uint64_t cSectionBytesLeft = 0;
  uint64_t cZeroFilledBytes = 0;
};

} // namespace

CoffPieceRead readCoffPiece(const CoffPiece& piece, const std::string& name) {
  return CoffReader(piece, name).read();
}

// The image runs from base to the end of the file's bytes; a base beyond them
// leaves it empty.
Coff* Coff::make(const char* file, uint64_t fileSize, uint64_t base, const std::string& name) {
  uint64_t size = base <= fileSize ? fileSize - base : 0;
  CoffPiece piece{base <= fileSize ? file + base : nullptr, size, true, size};
  return readCoffPiece(piece, name).coff.release();
}

Coff* Coff::make(std::FILE* file, int base, const std::string& name) {
  std::vector<char> bytes = platform::readWholeStream(file);
  return make(bytes.data(), bytes.size(), base < 0 ? UINT64_MAX : static_cast<uint64_t>(base), name);
}

Coff* Coff::make(const std::string& name) {
  std::vector<char> bytes;
  if (!platform::readWholeFile(name, bytes)) {
    Error::report(Error::error, "Coff::make()", "Could not open Coff file '" + name + "' for reading.", false);
    return nullptr;
  }
  return make(bytes.data(), bytes.size(), 0, name);
}

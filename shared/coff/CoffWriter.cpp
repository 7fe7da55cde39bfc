#include <set>
#include <sstream>

#include "Coff.h"
#include "Error.h"
#include "Platform.h"
#include "SymbolWalk.h"

namespace {

const uint64_t kLargestCount = 0xFFFF;     // f_nscns, s_nreloc, s_nlnno
const uint64_t kLargestFile = 0xFFFFFFFF;  // every pointer is 32-bit

void report(const std::string& message) { Error::report(Error::error, "Coff::write()", message, false); }

std::string coffFile(const Coff& coff) { return "Coff file '" + coff.cFileName + "'"; }

// What the format cannot record is refused before the first byte, rather than
// written cut to its field, where it would describe another object.
class WriteCheck {
public:
  explicit WriteCheck(const Coff& coff) : cCoff(coff) {}

  bool passes() { return sectionsAgree() && countsFit() && auxCountsFit() && lengthFits(); }

private:
  bool fail(const std::string& tail) {
    report(coffFile(cCoff) + tail);
    return false;
  }

  bool sectionsAgree() {
    if (!sectionTablesAgree())
      return fail(" has sections that do not match its section headers.");
    return true;
  }

  // The layout counts sections by their headers and contents by name, the
  // writer walks the section numbers; when the two disagree (two sections of
  // one name, say) the bytes would not land where the headers point.
  bool sectionTablesAgree() const {
    std::set<std::string> numbered;
    for (const auto& section : cCoff.cScnNum)
      if (!numbered.insert(section.second).second || cCoff.cScnHdr.count(section.second) == 0)
        return false;
    if (numbered.size() != cCoff.cScnHdr.size())
      return false;
    for (const auto& contents : cCoff.cRawData)
      if (contents.second.size() != 0 && numbered.count(contents.first) == 0)
        return false;
    for (const auto& relocs : cCoff.cRelocs)
      if (!relocs.second.empty() && numbered.count(relocs.first) == 0)
        return false;
    for (const auto& lines : cCoff.cLineInfo)
      if (!lines.second.empty() && numbered.count(lines.first) == 0)
        return false;
    return true;
  }

  bool countsFit() {
    if (cCoff.cScnNum.size() > kLargestCount)
      return fail(" has more sections than a file can hold.");
    for (const auto& relocs : cCoff.cRelocs)
      if (relocs.second.size() > kLargestCount)
        return fail(" section '" + relocs.first + "' has more relocations than a file can hold.");
    for (const auto& lines : cCoff.cLineInfo)
      if (lines.second.size() > kLargestCount)
        return fail(" section '" + lines.first + "' has more line numbers than a file can hold.");
    return true;
  }

  // A negative count is what a count above 127 becomes in its 8 bits.
  bool auxCountsFit() {
    const uint64_t count = cCoff.cSymTbl.size();
    for (uint64_t i = 0; i < count; i = nextPrimary(cCoff.cSymTbl[i], i, count))
      if (cCoff.cSymTbl[i].n_numaux < 0) {
        std::ostringstream tail;
        tail << " symbol[" << i << "] has more auxiliary entries than a file can hold.";
        return fail(tail.str());
      }
    return true;
  }

  bool lengthFits() {
    if (cCoff.size() > kLargestFile)
      return fail(" is larger than a file can hold.");
    return true;
  }

  const Coff& cCoff;
};

// The nine parts in the order and sizes of the layout. Each part is flushed
// before the next begins, so a write that fails (a full disk) is reported for
// the part whose bytes did not reach the file, and nothing after it is written.
class CoffWriter {
public:
  CoffWriter(const Coff& coff, std::FILE* file) : cCoff(coff), cFile(file) {}

  bool write() {
    return writeFileHeader() && writeOptionalHeader() && writeSectionHeaders() && writeRawData() &&
           writeRelocations() && writeLineNumbers() && writeSymbols() && writeStringTableLength() &&
           writeStrings();
  }

private:
  bool put(const void* bytes, std::size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, cFile) == count;
  }

  bool finish(bool written, const char* tail) {
    if (written && std::fflush(cFile) == 0)
      return true;
    report(coffFile(cCoff) + tail);
    return false;
  }

  bool writeFileHeader() {
    return finish(put(&cCoff.cFileHdr, sizeof cCoff.cFileHdr), " could not write file header.");
  }

  // Written whatever f_opthdr says: the layout always counts it.
  bool writeOptionalHeader() {
    return finish(put(&cCoff.cOptHdr, sizeof cCoff.cOptHdr), " could not write optional file header.");
  }

  bool writeSectionHeaders() {
    bool written = true;
    for (const auto& section : cCoff.cScnNum) {
      const scnhdr& hdr = cCoff.cScnHdr.at(section.second);
      if (!(written = put(&hdr, sizeof hdr)))
        break;
    }
    return finish(written, " could not write section header.");
  }

  // Uninitialised data has no bytes in the file, whatever the object holds for it.
  bool writeRawData() {
    bool written = true;
    for (const auto& section : cCoff.cScnNum) {
      if (isBssScn(cCoff.cScnHdr.at(section.second)))
        continue;
      auto contents = cCoff.cRawData.find(section.second);
      if (contents != cCoff.cRawData.end() && !(written = put(contents->second.bytes(), contents->second.size())))
        break;
    }
    return finish(written, " could not write raw data.");
  }

  bool writeRelocations() {
    bool written = true;
    for (const auto& section : cCoff.cScnNum) {
      auto relocs = cCoff.cRelocs.find(section.second);
      if (relocs == cCoff.cRelocs.end())
        continue;
      for (const reloc& entry : relocs->second)
        if (!(written = put(&entry, sizeof entry)))
          return finish(false, " could not write reloc.");
    }
    return finish(written, " could not write reloc.");
  }

  bool writeLineNumbers() {
    bool written = true;
    for (const auto& section : cCoff.cScnNum) {
      auto lines = cCoff.cLineInfo.find(section.second);
      if (lines == cCoff.cLineInfo.end())
        continue;
      for (const coff_lineno& entry : lines->second)
        if (!(written = put(&entry, sizeof entry)))
          return finish(false, " could not write lineinfo.");
    }
    return finish(written, " could not write lineinfo.");
  }

  // Primary and auxiliary slots alike, each as stored.
  bool writeSymbols() {
    return finish(put(cCoff.cSymTbl.data(), sizeof(syment) * cCoff.cSymTbl.size()), " could not write symbol.");
  }

  // The length counts its own four bytes; the offsets themselves are not
  // written, a reader finds each string behind the one before.
  bool writeStringTableLength() {
    uint32_t length = 4;
    for (const auto& entry : cCoff.cStrTbl)
      length += static_cast<uint32_t>(entry.second.size() + 1);
    return finish(put(&length, sizeof length), " could not write string table length.");
  }

  bool writeStrings() {
    bool written = true;
    for (const auto& entry : cCoff.cStrTbl)
      if (!(written = put(entry.second.c_str(), entry.second.size() + 1)))
        break;
    return finish(written, " could not write string.");
  }

  const Coff& cCoff;
  std::FILE* cFile;
};

} // namespace

bool Coff::write(std::FILE* file, int offset) {
  // A library member's stream already stands at the offset; the seek only
  // matters for a stream positioned elsewhere, so its result decides nothing.
  (void)std::fseek(file, offset, SEEK_SET);
  if (!WriteCheck(*this).passes())
    return false;
  if (!hasOwnLayout())
    layOutAgain();
  return CoffWriter(*this, file).write();
}

// The file is replaced only when the whole object reached it, so a failed
// write never leaves a truncated object in place of a good one.
bool Coff::write() {
  if (cFileName.empty() || platform::isDirectory(cFileName)) {
    report("Could not open Coff file '" + cFileName + "' for writing.");
    return false;
  }
  platform::AtomicFile out(cFileName);
  if (out.file() == nullptr) {
    report("Could not open Coff file '" + cFileName + "' for writing.");
    return false;
  }
  if (!write(out.file(), 0))
    return false;
  if (!out.commit()) {
    report(coffFile(*this) + " could not be written.");
    return false;
  }
  return true;
}

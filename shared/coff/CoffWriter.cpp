#include <optional>
#include <set>
#include <sstream>

#include "Coff.h"
#include "CoffImage.h"
#include "Error.h"
#include "OutputFile.h"
#include "SymbolWalk.h"

namespace {

const uint64_t kLargestCount = 0xFFFF;     // f_nscns, s_nreloc, s_nlnno
const uint64_t kLargestFile = 0xFFFFFFFF;  // every pointer is 32-bit
const uint64_t kFirstStringOffset = 4;     // behind the table's length

void report(const std::string& message) { Error::report(Error::error, "Coff::write()", message, false); }

std::string coffFile(const Coff& coff) { return "Coff file '" + coff.cFileName + "'"; }

// What the format cannot record is refused before the first byte, rather than
// written cut to its field, where it would describe another object.
class WriteCheck {
public:
  explicit WriteCheck(const Coff& coff) : cCoff(coff) {}

  // The reason for the refusal, or "". The strings are checked where the
  // image must read back as it is: always for a library member, and for an
  // object that is laid out again here (one read in the GNU variant, whose
  // file names the reader moved into the table).
  std::string refusal(bool mustReadBack) const {
    if (!sectionTablesAgree())
      return " has sections that do not match its section headers.";
    std::string tail = countRefusal();
    if (tail.empty())
      tail = auxCountRefusal();
    if (tail.empty() && cCoff.size() > kLargestFile)
      tail = " is larger than a file can hold.";
    if (tail.empty() && (mustReadBack || !cCoff.hasOwnLayout()))
      tail = stringTableRefusal();
    return tail;
  }

private:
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

  std::string countRefusal() const {
    if (cCoff.cScnNum.size() > kLargestCount)
      return " has more sections than a file can hold.";
    for (const auto& relocs : cCoff.cRelocs)
      if (relocs.second.size() > kLargestCount)
        return " section '" + relocs.first + "' has more relocations than a file can hold.";
    for (const auto& lines : cCoff.cLineInfo)
      if (lines.second.size() > kLargestCount)
        return " section '" + lines.first + "' has more line numbers than a file can hold.";
    return std::string();
  }

  // A reader finds each string behind the one before and ends its walk at the
  // first empty string, so a table reads back as it is only when its offsets
  // run on from 4 and no string is empty or holds a NUL. An empty string has
  // no place in the file: written, it would end the walk, and the object
  // would read back without it and shorter than it was written.
  std::string stringTableRefusal() const {
    uint64_t offset = kFirstStringOffset;
    for (const auto& entry : cCoff.cStrTbl) {
      if (entry.second.empty())
        return " has an empty string in its string table, which a file cannot hold.";
      if (static_cast<uint64_t>(entry.first) != offset || entry.second.find('\0') != std::string::npos)
        return " has strings in its string table that a file cannot hold at their offsets.";
      offset += entry.second.size() + 1;
    }
    return std::string();
  }

  // A negative count is what a count above 127 becomes in its 8 bits.
  std::string auxCountRefusal() const {
    const uint64_t count = cCoff.cSymTbl.size();
    for (uint64_t i = 0; i < count; i = nextPrimary(cCoff.cSymTbl[i], i, count))
      if (cCoff.cSymTbl[i].n_numaux < 0) {
        std::ostringstream tail;
        tail << " symbol[" << i << "] has more auxiliary entries than a file can hold.";
        return tail.str();
      }
    return std::string();
  }

  const Coff& cCoff;
};

// The nine parts in the order and sizes of the layout, each appended to the
// image behind the one before.
class ImageBuilder {
public:
  ImageBuilder(const Coff& coff, std::string& out) : cCoff(coff), cOut(out) {}

  void build(uint64_t (&partEnds)[9]) {
    int part = 0;
    auto ended = [&] { partEnds[part++] = cOut.size(); };
    put(&cCoff.cFileHdr, sizeof cCoff.cFileHdr);
    ended();
    // Written whatever f_opthdr says: the layout always counts it.
    put(&cCoff.cOptHdr, sizeof cCoff.cOptHdr);
    ended();
    putSectionHeaders();
    ended();
    putRawData();
    ended();
    putRelocations();
    ended();
    putLineNumbers();
    ended();
    // Primary and auxiliary slots alike, each as stored.
    put(cCoff.cSymTbl.data(), sizeof(syment) * cCoff.cSymTbl.size());
    ended();
    putStringTableLength();
    ended();
    for (const auto& entry : cCoff.cStrTbl)
      put(entry.second.c_str(), entry.second.size() + 1);
    ended();
  }

private:
  void put(const void* bytes, std::size_t count) { cOut.append(static_cast<const char*>(bytes), count); }

  void putSectionHeaders() {
    for (const auto& section : cCoff.cScnNum) {
      const scnhdr& hdr = cCoff.cScnHdr.at(section.second);
      put(&hdr, sizeof hdr);
    }
  }

  // Uninitialised data has no bytes in the file, whatever the object holds for it.
  void putRawData() {
    for (const auto& section : cCoff.cScnNum) {
      if (isBssScn(cCoff.cScnHdr.at(section.second)))
        continue;
      auto contents = cCoff.cRawData.find(section.second);
      if (contents != cCoff.cRawData.end())
        put(contents->second.bytes(), contents->second.size());
    }
  }

  void putRelocations() {
    for (const auto& section : cCoff.cScnNum) {
      auto relocs = cCoff.cRelocs.find(section.second);
      if (relocs != cCoff.cRelocs.end())
        for (const reloc& entry : relocs->second)
          put(&entry, sizeof entry);
    }
  }

  void putLineNumbers() {
    for (const auto& section : cCoff.cScnNum) {
      auto lines = cCoff.cLineInfo.find(section.second);
      if (lines != cCoff.cLineInfo.end())
        for (const coff_lineno& entry : lines->second)
          put(&entry, sizeof entry);
    }
  }

  // The length counts its own four bytes; the offsets themselves are not
  // written, a reader finds each string behind the one before.
  void putStringTableLength() {
    uint32_t length = 4;
    for (const auto& entry : cCoff.cStrTbl)
      length += static_cast<uint32_t>(entry.second.size() + 1);
    put(&length, sizeof length);
  }

  const Coff& cCoff;
  std::string& cOut;
};

} // namespace

std::string CoffImage::refusal(const Coff& coff) { return WriteCheck(coff).refusal(false); }

std::string CoffImage::memberRefusal(const Coff& coff) { return WriteCheck(coff).refusal(true); }

CoffImage::CoffImage(Coff& coff, std::string& out) : cFileName(coff.cFileName), cBegin(out.size()) {
  if (!coff.hasOwnLayout())
    coff.layOutAgain();
  ImageBuilder(coff, out).build(cPartEnds);
}

void CoffImage::reportStopped(uint64_t reached) const {
  static const char* const tails[kParts] = {
      "' could not write file header.",  "' could not write optional file header.",
      "' could not write section header.", "' could not write raw data.",
      "' could not write reloc.",         "' could not write lineinfo.",
      "' could not write symbol.",        "' could not write string table length.",
      "' could not write string.",
  };
  int part = 0;
  while (part < kParts - 1 && cPartEnds[part] <= reached)
    ++part;
  report("Coff file '" + cFileName + tails[part]);
}

namespace {

// The image of an object that the format can record, or a reported refusal.
bool imageOf(Coff& coff, std::string& bytes, std::optional<CoffImage>& image) {
  std::string refusal = CoffImage::refusal(coff);
  if (!refusal.empty()) {
    report(coffFile(coff) + refusal);
    return false;
  }
  image.emplace(coff, bytes);
  return true;
}

// The image of the object written to the stream where it stands; a write
// that stops short reports the part it stopped in.
bool writeImage(Coff& coff, std::FILE* file) {
  std::string bytes;
  std::optional<CoffImage> image;
  if (!imageOf(coff, bytes, image))
    return false;
  std::size_t reached = platform::writeCounted(file, bytes.data(), bytes.size());
  if (reached < bytes.size()) {
    image->reportStopped(reached);
    return false;
  }
  return true;
}

} // namespace

bool Coff::write(std::FILE* file, int offset) {
  // A library member's stream already stands at the offset; the seek only
  // matters for a stream positioned elsewhere, so its result decides nothing.
  (void)std::fseek(file, offset, SEEK_SET);
  return writeImage(*this, file);
}

// The file is replaced only when the whole object reached it, so a failed
// write never leaves a truncated object in place of a good one.
bool Coff::write() {
  platform::AtomicFile out(cFileName);
  if (out.file() == nullptr) {
    report("Could not open Coff file '" + cFileName + "' for writing.");
    return false;
  }
  if (!writeImage(*this, out.file()))
    return false;
  if (!out.commit()) {
    report(coffFile(*this) + " could not be written.");
    return false;
  }
  return true;
}

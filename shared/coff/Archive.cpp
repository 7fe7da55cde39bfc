#include "Archive.h"

#include <climits>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "CoffImage.h"
#include "Debug.h"
#include "Error.h"
#include "Platform.h"

namespace {

const char kMagic[] = "!<arch>\n";
const std::size_t kMagicLength = 8;

// Members lie within the first 2 GiB of a library: the stream forms of the
// object reader and writer address a member by an int offset.
const uint64_t kLargestMemberOffset = INT_MAX;

void report(const char* where, const std::string& message) { Error::report(Error::error, where, message, false); }

// Reads the members one after another from the library's bytes in memory:
// each header lies right behind the object before it, whose length is that
// of the object as read (Coff::size); the header's own size field plays no
// part. A member whose object would run past the end of the file is damage.
class LibraryReader {
public:
  LibraryReader(const std::vector<char>& bytes, const std::string& name, Archive& archive)
      : cBytes(bytes), cName(name), cArchive(archive) {}

  bool read() { return readMagic() && readMembers(); }

private:
  bool fail(const std::string& message) {
    report("Archive::make()", message);
    return false;
  }

  bool readMagic() {
    if (cBytes.size() < kMagicLength)
      return fail("Could not read archive magic string in library file '" + cName + "'.");
    if (std::memcmp(cBytes.data(), kMagic, kMagicLength) != 0)
      return fail("File '" + cName + "' is not a valid library file.");
    return true;
  }

  // The list ends where no whole header follows: fewer than 280 bytes after
  // the last member are ignored.
  bool readMembers() {
    uint64_t offset = kMagicLength;
    while (sizeof(ar_hdr) <= cBytes.size() - offset) {
      ar_hdr hdr;
      std::memcpy(&hdr, cBytes.data() + offset, sizeof hdr);
      offset += sizeof hdr;
      if (!readMember(hdr, offset))
        return false;
    }
    return true;
  }

  bool readMember(const ar_hdr& hdr, uint64_t& offset) {
    if (offset > kLargestMemberOffset)
      return fail("Library file '" + cName + "' has a missing member object file.");
    std::string member = Archive::getName(hdr);
    std::unique_ptr<Coff> coff(Coff::make(cBytes.data(), cBytes.size(), offset, member));
    uint64_t size = coff ? coff->size() : 0;
    if (!coff || size > cBytes.size() - offset)
      return fail("Could not build member '" + member + "' in library file '" + cName + "'. ");
    offset += size;
    cArchive.cMemberList.push_back(coff.release());
    return true;
  }

  const std::vector<char>& cBytes;
  const std::string& cName;
  Archive& cArchive;
};

// Gathers the library in memory and writes it in a few large writes. When a
// write stops short, the piece that holds the first byte that did not reach
// the file is reported: the magic, a member header or a part of a member.
class LibraryWriter {
public:
  LibraryWriter(platform::AtomicFile& file, const std::string& name) : cFile(file), cName(name) {}

  bool write(const std::list<Coff*>& members) {
    cBuffer.append(kMagic, kMagicLength);
    cPieces.push_back(Piece{cBuffer.size(), nullptr, {}});
    for (Coff* member : members)
      if (!addMember(*member) || (cBuffer.size() >= kWriteSize && !flush()))
        return false;
    return flush();
  }

private:
  // Large enough that a library takes a handful of writes.
  static const std::size_t kWriteSize = 1 << 20;

  // The magic (no member), a member's header, or a member's object.
  struct Piece {
    uint64_t end; // in cBuffer
    const Coff* member;
    std::optional<CoffImage> image;
  };

  bool addMember(Coff& member) {
    uint64_t size = member.size();
    // A member beyond the reader's reach would make the library unreadable.
    if (cWritten + cBuffer.size() + sizeof(ar_hdr) > kLargestMemberOffset)
      return refuse([&] { reportHeader(member); });
    ar_hdr hdr;
    Archive::setName(hdr, member.cFileName);
    Archive::setDate(hdr, member.cFileHdr.f_timdat);
    Archive::setSize(hdr, static_cast<uint32_t>(size));
    Archive::setMagic(hdr);
    cBuffer.append(reinterpret_cast<const char*>(&hdr), sizeof hdr);
    cPieces.push_back(Piece{cBuffer.size(), &member, {}});
    std::string refusal = CoffImage::refusal(member);
    if (!refusal.empty())
      return refuse([&] { report("Coff::write()", "Coff file '" + member.cFileName + "'" + refusal); });
    CoffImage image(member, cBuffer);
    cPieces.push_back(Piece{image.end(), &member, image});
    return true;
  }

  // What was gathered before a refused piece is written first, so that a
  // failure there is reported as it would have been without the gathering.
  template <class Report> bool refuse(Report reportRefusal) {
    if (flush())
      reportRefusal();
    return false;
  }

  bool flush() {
    std::size_t reached = cFile.write(cBuffer.data(), cBuffer.size());
    if (reached < cBuffer.size()) {
      reportStopped(reached);
      return false;
    }
    cWritten += cBuffer.size();
    cBuffer.clear();
    cPieces.clear();
    return true;
  }

  void reportStopped(uint64_t reached) {
    for (const Piece& piece : cPieces) {
      if (piece.end <= reached)
        continue;
      if (piece.member == nullptr)
        report("Archive::write()", "Could not write archive magic string in library file '" + cName + "'. ");
      else if (!piece.image)
        reportHeader(*piece.member);
      else
        piece.image->reportStopped(reached);
      return;
    }
  }

  void reportHeader(const Coff& member) {
    report("Archive::write()",
           "Could not write member header for '" + member.cFileName + "' in library file '" + cName + "'. ");
  }

  platform::AtomicFile& cFile;
  const std::string& cName;
  std::string cBuffer;
  std::vector<Piece> cPieces;
  uint64_t cWritten = 0; // bytes of the file before cBuffer
};

} // namespace

Archive::Archive() = default;

Archive::~Archive() {
  for (Coff* member : cMemberList)
    delete member;
}

Archive::Archive(const Archive& other) { init(other); }

Archive& Archive::operator=(const Archive& other) {
  if (&other != this)
    init(other);
  return *this;
}

// The copies follow the members already held.
void Archive::init(const Archive& other) {
  if (&other != this)
    cFileName = other.cFileName;
  std::vector<Coff*> copies;
  for (const Coff* member : other.cMemberList)
    copies.push_back(new Coff(*member));
  cMemberList.insert(cMemberList.end(), copies.begin(), copies.end());
  makeSymbols();
}

Archive* Archive::make(const std::string& name) {
  std::vector<char> bytes;
  if (!platform::readWholeFile(name, bytes)) {
    report("Archive::make()", "Could not open library file '" + name + "' for reading.");
    return nullptr;
  }
  std::unique_ptr<Archive> archive(new Archive);
  archive->cFileName = name;
  if (!LibraryReader(bytes, name, *archive).read())
    return nullptr;
  // A duplicate definition is reported; the library is returned all the same.
  archive->makeSymbols();
  return archive.release();
}

// The members go to a temporary file beside the library, which replaces it
// only when every byte was written: a failed write leaves the old library.
bool Archive::write() {
  const char* where = "Archive::write()";
  platform::AtomicFile out(cFileName);
  if (!out.opened()) {
    report(where, "Could not open library file '" + cFileName + "' for writing.");
    return false;
  }
  if (!LibraryWriter(out, cFileName).write(cMemberList))
    return false;
  if (!out.commit()) {
    report(where, "Library file '" + cFileName + "' could not be written.");
    return false;
  }
  return true;
}

// Only primary entries are definitions; the first member to define a name
// keeps it.
bool Archive::makeSymbols() {
  bool unique = true;
  cExtSymbols.clear();
  for (Coff* member : cMemberList) {
    for (std::size_t i = 0; i < member->cSymTbl.size(); ++i) {
      const syment& symbol = member->cSymTbl[i];
      bool auxiliary = i < member->cAuxType.size() && member->cAuxType[i] != AUX_NONE;
      if (auxiliary || !Coff::isExtDefinition(symbol))
        continue;
      std::string name = Coff::getName(symbol, member->cStrTbl);
      if (!cExtSymbols.emplace(name, member).second) {
        report("Archive::makeSymbols()", "Symbol '" + name + "' has multiple external definitions.");
        unique = false;
      }
    }
  }
  if (Debug("Archive::makeSymbols")) {
    std::cout << "  Symbols: " << std::endl;
    for (const auto& entry : cExtSymbols)
      std::cout << "    " << std::setw(15) << ("'" + entry.first + "'") << " -> " << entry.second->cFileName
                << std::endl;
    std::cout << std::endl;
  }
  return unique;
}

bool Archive::hasExtDefinition(const std::string& name) const { return cExtSymbols.count(name) != 0; }

Coff* Archive::getCoff(const std::string& name) const {
  auto found = cExtSymbols.find(name);
  return found == cExtSymbols.end() ? nullptr : new Coff(*found->second);
}

void Archive::print(std::ostream& os) const {
  os << "Archive: " << std::endl;
  os << "  Symbols: " << std::endl;
  for (const auto& entry : cExtSymbols)
    os << "    '" << entry.first << "' -> " << entry.second->cFileName << std::endl;
  os << std::endl;
  os << "  Members: " << std::endl;
  int position = 0;
  for (Coff* member : cMemberList) {
    os << "    Member[" << position++ << "] = ";
    member->print(os);
    os << std::endl;
  }
}

#include "Archive.h"

#include <climits>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <vector>

#include "Debug.h"
#include "Error.h"
#include "Platform.h"

namespace {

const char kMagic[] = "!<arch>\n";
const std::size_t kMagicLength = 8;

// The object reader addresses a member by an int offset.
const uint64_t kLargestMemberOffset = INT_MAX;

void report(const char* where, const std::string& message) { Error::report(Error::error, where, message, false); }

// Reads the members one after another: each header lies right behind the
// object before it, whose length is that of the object as read. The header's
// size field must agree with that length; a member whose object ends
// elsewhere would put the next header at a wrong offset.
class LibraryReader {
public:
  LibraryReader(std::FILE* file, const std::string& name, Archive& archive)
      : cFile(file), cName(name), cArchive(archive) {}

  bool read() { return readMagic() && readMembers(); }

private:
  bool fail(const std::string& message) {
    report("Archive::make()", message);
    return false;
  }

  bool readMagic() {
    char magic[kMagicLength];
    if (!platform::readAt(cFile, 0, magic, sizeof magic))
      return fail("Could not read archive magic string in library file '" + cName + "'.");
    if (std::memcmp(magic, kMagic, kMagicLength) != 0)
      return fail("File '" + cName + "' is not a valid library file.");
    return true;
  }

  // The list ends where no whole header follows: fewer than 280 bytes after
  // the last member are ignored.
  bool readMembers() {
    uint64_t offset = kMagicLength;
    ar_hdr hdr;
    while (platform::readAt(cFile, offset, &hdr, sizeof hdr)) {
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
    std::unique_ptr<Coff> coff(Coff::make(cFile, static_cast<int>(offset), member));
    uint64_t size = coff ? coff->size() : 0;
    if (!coff || !Archive::sizeMatches(hdr, size))
      return fail("Could not build member '" + member + "' in library file '" + cName + "'. ");
    offset += size;
    cArchive.cMemberList.push_back(coff.release());
    return true;
  }

  std::FILE* cFile;
  const std::string& cName;
  Archive& cArchive;
};

bool writeFlushed(std::FILE* file, const void* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0;
}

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
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    report("Archive::make()", "Could not open library file '" + name + "' for reading.");
    return nullptr;
  }
  std::unique_ptr<Archive> archive(new Archive);
  archive->cFileName = name;
  bool read = LibraryReader(file, name, *archive).read();
  std::fclose(file);
  if (!read)
    return nullptr;
  // A duplicate definition is reported; the library is returned all the same.
  archive->makeSymbols();
  return archive.release();
}

// The members go to a temporary file beside the library, which replaces it
// only when every byte was written: a failed write leaves the old library.
bool Archive::write() {
  const char* where = "Archive::write()";
  if (cFileName.empty() || platform::isDirectory(cFileName)) {
    report(where, "Could not open library file '" + cFileName + "' for writing.");
    return false;
  }
  platform::AtomicFile out(cFileName);
  std::FILE* file = out.file();
  if (file == nullptr) {
    report(where, "Could not open library file '" + cFileName + "' for writing.");
    return false;
  }
  if (!writeFlushed(file, kMagic, kMagicLength)) {
    report(where, "Could not write archive magic string in library file '" + cFileName + "'. ");
    return false;
  }
  uint64_t offset = kMagicLength;
  for (Coff* member : cMemberList) {
    uint64_t size = member->size();
    ar_hdr hdr;
    setName(hdr, member->cFileName);
    setDate(hdr, member->cFileHdr.f_timdat);
    setSize(hdr, static_cast<uint32_t>(size));
    setMagic(hdr);
    offset += sizeof hdr;
    // A member beyond the reader's reach would make the library unreadable.
    if (offset > kLargestMemberOffset || !writeFlushed(file, &hdr, sizeof hdr)) {
      report(where, "Could not write member header for '" + member->cFileName + "' in library file '" + cFileName +
                        "'. ");
      return false;
    }
    if (!member->write(file, static_cast<int>(offset)))
      return false;
    offset += size;
  }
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

#include "Archive.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "CoffImage.h"
#include "CoffPiece.h"
#include "Debug.h"
#include "Error.h"
#include "Platform.h"

// Besides the open file, the names of its members' external definitions:
// one piece of memory for many members, in blocks that never move, so that
// the views of the members and the index stay valid.
struct ArchiveFile {
  explicit ArchiveFile(const std::string& fileName) : name(fileName), file(fileName) {}

  std::string_view keep(std::string_view text) {
    if (text.empty())
      return std::string_view();
    if (text.size() > blockSize - used) {
      blockSize = std::max<std::size_t>(kBlockSize, text.size());
      blocks.emplace_back(new char[blockSize]);
      used = 0;
    }
    char* start = blocks.back().get() + used;
    std::memcpy(start, text.data(), text.size());
    used += text.size();
    return std::string_view(start, text.size());
  }

  static constexpr std::size_t kBlockSize = 64 * 1024;
  std::string name;
  platform::InputFile file;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = 0;
  std::size_t blockSize = 0;
};

namespace {

const char kMagic[] = "!<arch>\n";
const std::size_t kMagicLength = 8;

// Members lie within the first 2 GiB of a library: the stream forms of the
// object reader and writer address a member by an int offset.
const uint64_t kLargestMemberOffset = INT_MAX;

void report(const char* where, const std::string& message) { Error::report(Error::error, where, message, false); }

std::size_t gWindowForTests = 0;

// The library file's bytes, seen through a window that moves forward over the
// file: a library is read without holding all of it.
class FileWindow {
public:
  explicit FileWindow(const platform::InputFile& file) : cFile(file), cExpected(file.sizeWhenOpened()) {
    std::size_t size = gWindowForTests != 0 ? gWindowForTests : kInitialSize;
    cBytes.resize(cExpected != 0 && cExpected < size ? cExpected : size);
    fill(0);
  }

  uint64_t start() const { return cStart; }
  uint64_t end() const { return cEnd; }
  // No byte of the file follows the window.
  bool reachesFileEnd() const { return cAtFileEnd; }
  // Where offset, within the window, lies in memory.
  const char* at(uint64_t offset) const { return cBytes.data() + (offset - cStart); }

  // Makes the window hold count bytes from offset on; false when the file
  // ends before them.
  bool hold(uint64_t offset, uint64_t count) {
    while (!holds(offset, count) && !cAtFileEnd)
      widen(offset, count);
    return holds(offset, count);
  }

  // Makes the window hold more of the file from offset on, where there is more.
  void extend(uint64_t offset) { widen(offset, cEnd > offset ? cEnd - offset + 1 : 1); }

  // Whether the file reaches position, reading on as far as needed.
  bool reaches(uint64_t position) {
    while (cEnd < position && !cAtFileEnd)
      fill(cEnd);
    return cEnd >= position;
  }

private:
  // Fresh memory is what reading a large library costs most: the window
  // stays small and grows only for an object larger than itself.
  static constexpr std::size_t kInitialSize = 32 * 1024;

  bool holds(uint64_t offset, uint64_t count) const {
    return offset >= cStart && offset <= cEnd && count <= cEnd - offset;
  }

  // Moves the window to start at offset (at most where it ends) and makes
  // room for count bytes there.
  void widen(uint64_t offset, uint64_t count) {
    uint64_t from = std::min(std::max(offset, cStart), cEnd);
    if (count > cBytes.size() || (from == cStart && cEnd - cStart == cBytes.size()))
      cBytes.resize(std::max<uint64_t>(count, 2 * cBytes.size()));
    fill(from);
  }

  // Keeps the bytes from offset on and reads on until the window is full or
  // the file ends. Like a whole-file read, it stops at the size the file had
  // when it was opened, where that size tells anything.
  void fill(uint64_t offset) {
    uint64_t kept = cEnd - offset;
    std::memmove(cBytes.data(), cBytes.data() + (offset - cStart), kept);
    cStart = offset;
    cEnd = offset + kept;
    uint64_t room = cBytes.size() - kept;
    if (cExpected != 0)
      room = std::min(room, cExpected > cEnd ? cExpected - cEnd : 0);
    std::size_t got = room == 0 ? 0 : cFile.readAt(cEnd, cBytes.data() + kept, room);
    cEnd += got;
    cAtFileEnd = got < room || (cExpected != 0 && cEnd >= cExpected);
  }

  const platform::InputFile& cFile;
  uint64_t cExpected;
  std::vector<char> cBytes;
  uint64_t cStart = 0;
  uint64_t cEnd = 0;
  bool cAtFileEnd = false;
};

// Reads the members one after another: each header lies right behind the
// object before it, whose length is that of the object as read (Coff::size);
// the header's own size field plays no part. An object is read from its start
// to the end of the file, as far as it points; a member whose object would
// run past the end of the file is damage.
class LibraryReader {
public:
  LibraryReader(const std::shared_ptr<ArchiveFile>& file, Archive& archive)
      : cFile(file), cName(file->name), cWindow(file->file), cArchive(archive) {}

  bool read() {
    reserveMembers();
    return readMagic() && readMembers();
  }

private:
  bool fail(const std::string& message) {
    report("Archive::make()", message);
    return false;
  }

  // A member takes at least a header and an object's file header, so the
  // file's size bounds their number; room that is never filled is never
  // touched, and the list is not copied as it grows.
  void reserveMembers() {
    const uint64_t smallestMember = sizeof(ar_hdr) + sizeof(filehdr);
    const uint64_t mostReserved = 1u << 20;
    cArchive.cMemberList.reserve(std::min(cFile->file.sizeWhenOpened() / smallestMember, mostReserved));
  }

  bool readMagic() {
    if (!cWindow.hold(0, kMagicLength))
      return fail("Could not read archive magic string in library file '" + cName + "'.");
    if (std::memcmp(cWindow.at(0), kMagic, kMagicLength) != 0)
      return fail("File '" + cName + "' is not a valid library file.");
    return true;
  }

  // The list ends where no whole header follows: fewer than 280 bytes after
  // the last member are ignored.
  bool readMembers() {
    uint64_t offset = kMagicLength;
    while (cWindow.hold(offset, sizeof(ar_hdr))) {
      ar_hdr hdr;
      std::memcpy(&hdr, cWindow.at(offset), sizeof hdr);
      offset += sizeof hdr;
      if (!readMember(hdr, offset))
        return false;
    }
    return true;
  }

  // The window grows until the reader has all that the object points at.
  bool readMember(const ar_hdr& hdr, uint64_t& offset) {
    if (offset > kLargestMemberOffset)
      return fail("Library file '" + cName + "' has a missing member object file.");
    std::string member = Archive::getName(hdr);
    CoffPiece piece;
    CoffPieceRead read;
    for (;;) {
      uint64_t size = cWindow.end() - offset;
      piece = CoffPiece{cWindow.at(offset), size, cWindow.reachesFileEnd(), size};
      read = readCoffPiece(piece, member);
      if (!read.wantsMore)
        break;
      cWindow.extend(offset);
    }
    uint64_t size = read.coff ? read.coff->size() : 0;
    if (!read.coff || !cWindow.reaches(offset + size))
      return fail("Could not build member '" + member + "' in library file '" + cName + "'. ");
    if (read.reach > 2 * size + kNearBytes) {
      // Read again, it would take much more of the file than its length.
      cArchive.cMemberList.emplace_back(read.coff.release());
    } else {
      ArchiveMember::Place place{offset, read.reach, piece.sectionBudget};
      cArchive.cMemberList.emplace_back(cFile, place, *read.coff);
    }
    offset += size;
    return true;
  }

  // How far beyond twice its length an object may point and still be read
  // again from the file when it is needed; one that points farther is kept
  // in memory, so that reading members again stays linear in the file.
  static constexpr uint64_t kNearBytes = 4096;

  std::shared_ptr<ArchiveFile> cFile;
  const std::string& cName;
  FileWindow cWindow;
  Archive& cArchive;
};

// Gathers the library in memory and writes it in a few large writes. When a
// write stops short, the piece that holds the first byte that did not reach
// the file is reported: the magic, a member header or a part of a member.
class LibraryWriter {
public:
  LibraryWriter(platform::AtomicFile& file, const std::string& name) : cFile(file), cName(name) {}

  bool write(const std::vector<Coff*>& members) {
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

ArchiveMember::ArchiveMember(Coff* coff) : cName(coff->cFileName), cObject(coff) {}

bool ArchiveMember::isDefinition(const Coff& coff, std::size_t index) {
  bool auxiliary = index < coff.cAuxType.size() && coff.cAuxType[index] != AUX_NONE;
  return !auxiliary && Coff::isExtDefinition(coff.cSymTbl[index]);
}

// What the index needs is kept from the object as read; a definition whose
// name is missing ends the program only when the index is built, as it
// would have with the object in memory.
ArchiveMember::ArchiveMember(const std::shared_ptr<ArchiveFile>& file, const Place& place, const Coff& coff)
    : cName(coff.cFileName) {
  cInFile.file = file;
  cInFile.place = place;
  cInFile.date = coff.cFileHdr.f_timdat;
  cInFile.size = coff.size();
  std::string names;
  for (std::size_t i = 0; i < coff.cSymTbl.size(); ++i) {
    if (!isDefinition(coff, i))
      continue;
    std::string_view name;
    if (!Coff::findName(coff.cSymTbl[i], coff.cStrTbl, name)) {
      cInFile.unnamedDefinition = std::make_shared<const syment>(coff.cSymTbl[i]);
      break;
    }
    names.append(name);
    names.push_back('\0');
    ++cInFile.definitionCount;
  }
  cInFile.definitions = file->keep(names);
}

std::size_t ArchiveMember::definitionCount() const {
  if (!cObject)
    return cInFile.definitionCount;
  std::size_t count = 0;
  for (std::size_t i = 0; i < cObject->cSymTbl.size(); ++i)
    count += isDefinition(*cObject, i) ? 1 : 0;
  return count;
}

ArchiveMember::ArchiveMember(const ArchiveMember& other) { *this = other; }

ArchiveMember& ArchiveMember::operator=(const ArchiveMember& other) {
  if (&other == this)
    return *this;
  cName = other.cName;
  cObject.reset(other.cObject ? new Coff(*other.cObject) : nullptr);
  cInFile = other.cInFile;
  return *this;
}

ArchiveMember::ArchiveMember(ArchiveMember&&) noexcept = default;
ArchiveMember& ArchiveMember::operator=(ArchiveMember&&) noexcept = default;
ArchiveMember::~ArchiveMember() = default;

uint32_t ArchiveMember::date() const { return cObject ? cObject->cFileHdr.f_timdat : cInFile.date; }

uint64_t ArchiveMember::size() const { return cObject ? cObject->size() : cInFile.size; }

// The bytes that the reader looked at are read again and the object made
// anew; a file that no longer holds the same object is reported.
Coff* ArchiveMember::makeCoff() const {
  if (cObject)
    return new Coff(*cObject);
  const Place& place = cInFile.place;
  std::vector<char> bytes(place.reach);
  std::size_t got = cInFile.file->file.readAt(place.offset, bytes.data(), bytes.size());
  std::unique_ptr<Coff> coff = readCoffPiece(CoffPiece{bytes.data(), got, true, place.sectionBudget}, cName).coff;
  if (!coff || coff->size() != cInFile.size || coff->cFileHdr.f_timdat != cInFile.date) {
    report("ArchiveMember::makeCoff()",
           "Could not build member '" + cName + "' in library file '" + cInFile.file->name + "'. ");
    return nullptr;
  }
  return coff.release();
}

Archive::Archive() = default;

Archive::~Archive() = default;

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
  std::vector<ArchiveMember> copies(other.cMemberList);
  for (ArchiveMember& copy : copies)
    cMemberList.push_back(std::move(copy));
  makeSymbols();
}

void Archive::setReadWindowForTests(std::size_t bytes) { gWindowForTests = bytes; }

Archive* Archive::make(const std::string& name) {
  auto file = std::make_shared<ArchiveFile>(name);
  if (!file->file.opened()) {
    report("Archive::make()", "Could not open library file '" + name + "' for reading.");
    return nullptr;
  }
  std::unique_ptr<Archive> archive(new Archive);
  archive->cFileName = name;
  if (!LibraryReader(file, *archive).read())
    return nullptr;
  // A duplicate definition is reported; the library is returned all the same.
  archive->makeSymbols();
  return archive.release();
}

// The members go to a temporary file beside the library, which replaces it
// only when every byte was written: a failed write leaves the old library.
// Every member is read before the file is opened, which may write the
// library in place.
bool Archive::write() {
  const char* where = "Archive::write()";
  std::vector<std::unique_ptr<Coff>> read;
  std::vector<Coff*> objects;
  for (ArchiveMember& member : cMemberList) {
    Coff* object = member.object();
    if (object == nullptr) {
      read.emplace_back(member.makeCoff());
      object = read.back().get();
      if (object == nullptr)
        return false;
    }
    objects.push_back(object);
  }
  platform::AtomicFile out(cFileName);
  if (!out.opened()) {
    report(where, "Could not open library file '" + cFileName + "' for writing.");
    return false;
  }
  if (!LibraryWriter(out, cFileName).write(objects))
    return false;
  if (!out.commit()) {
    report(where, "Library file '" + cFileName + "' could not be written.");
    return false;
  }
  return true;
}

namespace {

std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

// The index's entries in name order, for the dumps.
std::vector<const std::pair<std::string_view, std::size_t>*> inNameOrder(const Archive& archive) {
  std::vector<const std::pair<std::string_view, std::size_t>*> entries;
  for (const auto& entry : archive.cExtSymbols)
    entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return entries;
}

} // namespace

// Only primary entries are definitions; the first member to define a name
// keeps it, and each later definition is reported as the walk meets it. A
// definition whose name is missing ends the program there. The index's names
// are views into the members' own storage, which does not move when the list
// does; a table of slots, open addressed, finds them.
bool Archive::makeSymbols() {
  std::size_t count = 0;
  for (const ArchiveMember& member : cMemberList)
    count += member.definitionCount();
  std::size_t slots = 8;
  while (slots < 2 * count)
    slots *= 2;
  cIndexSlots.assign(slots, 0);
  cExtSymbols.clear();
  cExtSymbols.reserve(count);
  bool unique = true;
  for (std::size_t position = 0; position < cMemberList.size(); ++position) {
    const syment* unnamed = cMemberList[position].forEachDefinition([&](std::string_view name) {
      uint32_t& slot = indexSlot(name);
      if (slot == 0) {
        cExtSymbols.emplace_back(name, position);
        slot = static_cast<uint32_t>(cExtSymbols.size());
        return;
      }
      report("Archive::makeSymbols()", "Symbol '" + std::string(name) + "' has multiple external definitions.");
      unique = false;
    });
    if (unnamed != nullptr)
      Coff::getName(*unnamed, {});
  }
  if (Debug("Archive::makeSymbols")) {
    std::cout << "  Symbols: " << std::endl;
    for (const auto* entry : inNameOrder(*this))
      std::cout << "    " << std::setw(15) << ("'" + std::string(entry->first) + "'") << " -> "
                << cMemberList[entry->second].name() << std::endl;
    std::cout << std::endl;
  }
  return unique;
}

// The slot that holds the name, or the empty slot where it would go.
uint32_t& Archive::indexSlot(std::string_view name) {
  const std::size_t mask = cIndexSlots.size() - 1;
  for (std::size_t k = hashOf(name) & mask;; k = (k + 1) & mask) {
    uint32_t& slot = cIndexSlots[k];
    if (slot == 0 || cExtSymbols[slot - 1].first == name)
      return slot;
  }
}

const std::pair<std::string_view, std::size_t>* Archive::findDefinition(std::string_view name) const {
  if (cIndexSlots.empty())
    return nullptr;
  const std::size_t mask = cIndexSlots.size() - 1;
  for (std::size_t k = hashOf(name) & mask;; k = (k + 1) & mask) {
    uint32_t slot = cIndexSlots[k];
    if (slot == 0 || slot > cExtSymbols.size())
      return nullptr;
    const auto& entry = cExtSymbols[slot - 1];
    if (entry.first == name)
      return entry.second < cMemberList.size() ? &entry : nullptr;
  }
}

bool Archive::hasExtDefinition(const std::string& name) const { return findDefinition(name) != nullptr; }

Coff* Archive::getCoff(const std::string& name) const {
  const auto* found = findDefinition(name);
  return found == nullptr ? nullptr : cMemberList[found->second].makeCoff();
}

void Archive::print(std::ostream& os) const {
  os << "Archive: " << std::endl;
  os << "  Symbols: " << std::endl;
  for (const auto* entry : inNameOrder(*this))
    if (entry->second < cMemberList.size())
      os << "    '" << entry->first << "' -> " << cMemberList[entry->second].name() << std::endl;
  os << std::endl;
  os << "  Members: " << std::endl;
  int position = 0;
  for (const ArchiveMember& member : cMemberList) {
    os << "    Member[" << position++ << "] = ";
    std::unique_ptr<Coff> coff(member.makeCoff());
    if (coff)
      coff->print(os);
    os << std::endl;
  }
}

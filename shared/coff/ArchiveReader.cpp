#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ArchiveFile.h"
#include "CoffPiece.h"

using archive::kLargestMemberOffset;
using archive::kMagic;
using archive::kMagicLength;
using archive::report;

namespace {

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

} // namespace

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

#include <memory>
#include <optional>
#include <vector>

#include "ArchiveFile.h"
#include "CoffImage.h"
#include "OutputFile.h"

using archive::kLargestMemberOffset;
using archive::kMagic;
using archive::kMagicLength;
using archive::report;

namespace {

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
    std::string refusal = CoffImage::memberRefusal(member);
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
    std::size_t reached = platform::writeCounted(cFile.file(), cBuffer.data(), cBuffer.size());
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
  if (out.file() == nullptr) {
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

/*
 * Copies a library by appending the other's members and rebuilding the symbol index over the
 * combined list, and prints index and members as text.
 */
#include <iostream>
#include <memory>

#include "ArchiveFile.h"

using archive::inNameOrder;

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
  // Copied in full first, so that other may be this very archive: appending could reallocate the
  // list being read.
  std::vector<ArchiveMember> copies(other.cMemberList);
  for (ArchiveMember& copy : copies)
    cMemberList.push_back(std::move(copy));
  makeSymbols();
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
    // Each object lives for one pass only; when makeCoff returns null, just the member's position
    // is printed.
    std::unique_ptr<Coff> coff(member.makeCoff());
    if (coff)
      coff->print(os);
    os << std::endl;
  }
}

#ifndef OSTREL_COFF_ARCHIVE_H
#define OSTREL_COFF_ARCHIVE_H

// A library file: its members in file order and an index from each external
// definition to the first member that defines it.
//
//   Archive* lib = Archive::make("math.lib");   // null after a reported failure
//   if (lib->hasExtDefinition("_sqrt"))
//     Coff* copy = lib->getCoff("_sqrt");       // a fresh object, owned by the caller
//   lib->cMemberList.push_back(Coff::make("new.o"));  // members own their objects
//   if (lib->makeSymbols())                      // rebuild the index after every edit
//     lib->write();                              // replaces cFileName only when complete
//   delete lib;
//
// The file: the 8 bytes "!<arch>\n", then for each member a 280-byte text
// header (ar_hdr) and the member's object of exactly Coff::size() bytes, with
// no padding, no index member and no table of long names. Failures are
// reported through Error::report where they occur.
//
// A library is read once through a small window that moves over the file,
// every member checked by the object reader as it passes; what is kept of a
// member is its header's facts, its external definitions and where its object
// lies. The file stays open, and a member's object is read again from there
// whenever it is asked for, so that reading a large library touches little
// memory and a link holds only the members it takes.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Coff.h"

// A member header: text fields, no terminating NUL required.
struct ar_hdr {
  char ar_name[256]; // the name cut to 255 characters, '/', then blanks
  char ar_date[12];  // f_timdat in decimal and the letter l, then NULs
  char ar_size[10];  // Coff::size() in decimal and the letter l, then NULs
  char ar_fmag[2];   // '`' and '\n'
};
static_assert(sizeof(ar_hdr) == 280, "ar_hdr is 280 bytes");

struct ArchiveFile; // a library file kept open, with its name

// One member of a library: its stored name and its object. A member that a
// holder adds owns its object; a member read from a library file holds where
// its object lies there, what its header and symbols said, and reads the
// object again when it is asked for.
class ArchiveMember {
public:
  // Takes the object, which must not be null; the member's name is its
  // cFileName. Appending an object to a library hands it over.
  ArchiveMember(Coff* coff);
  // Where the reader found a valid object: offset in the file, the bytes from
  // there that the reader looked at, and what its sections could take.
  struct Place {
    uint64_t offset;
    uint64_t reach;
    uint64_t sectionBudget;
  };
  ArchiveMember(const std::shared_ptr<ArchiveFile>& file, const Place& place, const Coff& coff);
  // A copy holds a copy of an object in memory; a member in a file stays there.
  ArchiveMember(const ArchiveMember& other);
  ArchiveMember& operator=(const ArchiveMember& other);
  ArchiveMember(ArchiveMember&&) noexcept;
  ArchiveMember& operator=(ArchiveMember&&) noexcept;
  ~ArchiveMember();

  const std::string& name() const { return cName; }
  uint32_t date() const; // f_timdat
  uint64_t size() const; // Coff::size
  // The object in memory, or null for a member that lies in its file.
  Coff* object() { return cObject.get(); }
  // A new object, owned by the caller; null after a reported failure (the
  // library file no longer holds what was read there).
  Coff* makeCoff() const;
  // Calls visit with each external definition's name, in symbol table order,
  // up to the first whose name the string table lacks; returns that one's
  // entry, or null. The names stay valid while the member is not changed.
  template <class Visit> const syment* forEachDefinition(Visit visit) const;
  std::size_t definitionCount() const;

private:
  // Only primary entries are definitions.
  static bool isDefinition(const Coff& coff, std::size_t index);

  std::string cName;
  std::unique_ptr<Coff> cObject;
  // What a member in its file keeps, the same for its copies.
  struct InFile {
    std::shared_ptr<const ArchiveFile> file;
    Place place{0, 0, 0};
    uint32_t date = 0;
    uint32_t definitionCount = 0;
    uint64_t size = 0;
    std::string_view definitions;                    // in file; each name followed by a NUL
    std::shared_ptr<const syment> unnamedDefinition; // the first whose name is missing
  };
  InFile cInFile;
};

class Archive {
public:
  Archive();
  ~Archive();
  // Copies hold copies of the members; no program copies a library.
  Archive(const Archive& other);
  Archive& operator=(const Archive& other);
  void init(const Archive& other);

  // Reads the library file and checks every member; the caller owns the
  // result. Null after a reported failure, which leaves nothing behind. A
  // duplicate definition is reported and the library returned all the same.
  static Archive* make(const std::string& name);
  // Tests read through a window of this many bytes at first; 0 restores the usual.
  static void setReadWindowForTests(std::size_t bytes);
  // Writes the library to cFileName through a temporary file that replaces it
  // only when every byte was written; false after a reported failure, which
  // leaves the old file as it was. A member that would not read back as it
  // is (its string table holds an empty string, say) is refused.
  bool write();
  // Rebuilds cExtSymbols; false when a name is defined more than once (each
  // reported; the first definition stays in the index).
  bool makeSymbols();
  bool hasExtDefinition(const std::string& name) const;
  // A new object of the member that defines the name, owned by the caller;
  // null when no member does, or after a reported failure to read it.
  Coff* getCoff(const std::string& name) const;
  void print(std::ostream& os) const;

  // Member headers (ArchiveHeader.cpp).
  static std::string getName(const ar_hdr& hdr);
  static void setName(ar_hdr& hdr, const std::string& name);
  static void setDate(ar_hdr& hdr, uint32_t date);
  static void setSize(ar_hdr& hdr, uint32_t size);
  static void setMagic(ar_hdr& hdr);
  // The leading decimal digits of the field, modulo 2^32; 0 when there are none.
  static uint32_t getDate(const ar_hdr& hdr);
  static uint32_t getSize(const ar_hdr& hdr);

  std::string cFileName;
  std::vector<ArchiveMember> cMemberList;
  // Each external definition's name with the position in cMemberList of the
  // first member that defines it, in the order the members define them. The
  // names lie with the members.
  std::vector<std::pair<std::string_view, std::size_t>> cExtSymbols;

private:
  uint32_t& indexSlot(std::string_view name);
  const std::pair<std::string_view, std::size_t>* findDefinition(std::string_view name) const;

  std::vector<uint32_t> cIndexSlots; // 0, or an entry of cExtSymbols counted from 1
};

template <class Visit> const syment* ArchiveMember::forEachDefinition(Visit visit) const {
  if (cObject) {
    const Coff& coff = *cObject;
    for (std::size_t i = 0; i < coff.cSymTbl.size(); ++i) {
      if (!isDefinition(coff, i))
        continue;
      std::string_view name;
      if (!Coff::findName(coff.cSymTbl[i], coff.cStrTbl, name))
        return &coff.cSymTbl[i];
      visit(name);
    }
    return nullptr;
  }
  std::string_view names(cInFile.definitions);
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find('\0', start);
    visit(names.substr(start, end - start));
    start = end + 1;
  }
  return cInFile.unnamedDefinition.get();
}

#endif

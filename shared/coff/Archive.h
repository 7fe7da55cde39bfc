#ifndef OSTREL_COFF_ARCHIVE_H
#define OSTREL_COFF_ARCHIVE_H

// A library file in memory: its member objects in file order and an index from
// each external definition to the first member that defines it.
//
//   Archive* lib = Archive::make("math.lib");   // null after a reported failure
//   if (lib->hasExtDefinition("_sqrt"))
//     Coff* copy = lib->getCoff("_sqrt");       // a fresh copy, owned by the caller
//   lib->cMemberList.push_back(Coff::make("new.o"));  // members are owned by the library
//   if (lib->makeSymbols())                      // rebuild the index after every edit
//     lib->write();                              // replaces cFileName only when complete
//   delete lib;                                  // deletes every member
//
// The file: the 8 bytes "!<arch>\n", then for each member a 280-byte text
// header (ar_hdr) and the member's object of exactly Coff::size() bytes, with
// no padding, no index member and no table of long names. Failures are
// reported through Error::report where they occur.

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>

#include "Coff.h"

// A member header: text fields, no terminating NUL required.
struct ar_hdr {
  char ar_name[256]; // the name cut to 255 characters, '/', then blanks
  char ar_date[12];  // f_timdat in decimal and the letter l, then NULs
  char ar_size[10];  // Coff::size() in decimal and the letter l, then NULs
  char ar_fmag[2];   // '`' and '\n'
};
static_assert(sizeof(ar_hdr) == 280, "ar_hdr is 280 bytes");

class Archive {
public:
  Archive();
  ~Archive();
  // Copies hold copies of the members; no program copies a library.
  Archive(const Archive& other);
  Archive& operator=(const Archive& other);
  void init(const Archive& other);

  // Reads the whole library file; the caller owns the result. Null after a
  // reported failure, which leaves nothing behind. A duplicate definition is
  // reported and the library returned all the same.
  static Archive* make(const std::string& name);
  // Writes the library to cFileName through a temporary file that replaces it
  // only when every byte was written; false after a reported failure, which
  // leaves the old file as it was.
  bool write();
  // Rebuilds cExtSymbols; false when a name is defined more than once (each
  // reported; the first definition stays in the index).
  bool makeSymbols();
  bool hasExtDefinition(const std::string& name) const;
  // A new copy of the member that defines the name, owned by the caller; null
  // when no member does.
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
  std::list<Coff*> cMemberList;                // owned
  std::map<std::string, Coff*> cExtSymbols;    // into cMemberList, not owned
};

#endif

#ifndef OSTREL_COFF_COFF_H
#define OSTREL_COFF_COFF_H

#include <cstdio>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CoffRecords.h"
#include "Data.h"
#include "RecordPredicates.h"

// One object file or executable in memory. A plain value type: the linker edits
// the containers directly, the converters and the map file read them. The
// containers are the authority; the counts and file positions in the headers
// describe the file as it was read.
//
// Well formed: cScnNum and cScnHdr name the same sections; cAuxType has one
// kind for each slot of cSymTbl; every key of cStrTbl is at least 4.
class Coff {
public:
  enum ScnType { unknown = 0, code = 1, idata = 2, udata = 3, romdata = 4, actrec = 5 };

  Coff();
  Coff(const Coff& other);
  Coff& operator=(const Coff& other);
  ~Coff();
  void init(const Coff& other);

  // Names and the string table (CoffNames.cpp). A missing string ends the
  // program with a fatal report; code that must survive a bad offset tests it
  // against the table first.
  static bool needsString(const scnhdr& hdr);
  static bool needsString(const syment& sym);
  static std::string getName(const scnhdr& hdr, const std::map<int, std::string>& strTbl);
  static std::string getName(const syment& sym, const std::map<int, std::string>& strTbl);
  static std::string getName(const aux_file& aux, const std::map<int, std::string>& strTbl);
  // The name as it lies in the header, the entry or the table, without a
  // copy and without the fatal report: false when the table lacks it.
  static bool findName(const scnhdr& hdr, const std::map<int, std::string>& strTbl, std::string_view& name);
  static bool findName(const syment& sym, const std::map<int, std::string>& strTbl, std::string_view& name);
  static bool findName(const aux_file& aux, const std::map<int, std::string>& strTbl, std::string_view& name);
  // A name of more than 8 characters must already be in the table; the
  // lowest offset of an equal string is stored.
  static void setName(scnhdr& hdr, const std::map<int, std::string>& strTbl, const std::string& name);
  static void setName(syment& sym, const std::map<int, std::string>& strTbl, const std::string& name);
  // Each string of a table with its lowest offset. Code that names many
  // headers or entries builds it once and names them through it, with the
  // same result and without a walk over the whole table for every long name.
  typedef std::map<std::string, int> StringOffsets;
  static StringOffsets stringOffsets(const std::map<int, std::string>& strTbl);
  static void setName(scnhdr& hdr, const StringOffsets& offsets, const std::string& name);
  static void setName(syment& sym, const StringOffsets& offsets, const std::string& name);

  // Section kinds, attributes and external symbols (SectionFlags.cpp).
  static ScnType getScnType(const scnhdr& hdr);
  static bool isAbs(const scnhdr& hdr);
  static bool isShared(const scnhdr& hdr);
  static bool isOverlay(const scnhdr& hdr);
  static bool isAccess(const scnhdr& hdr);
  static void setScnFlags(scnhdr& hdr, ScnType type, bool absolute, bool shared, bool access);
  static bool isExtDefinition(const syment& sym);
  static bool isExtReference(const syment& sym);

  // The reader (CoffReader.cpp): a new object owned by the caller, or null
  // after one reported failure. base is the offset of the image's first byte
  // in the file (a library member's position); name is used in messages.
  // The first two read the whole file into memory first, with one read; the
  // third parses a file's bytes that already lie there.
  static Coff* make(const std::string& name);
  static Coff* make(std::FILE* file, int base, const std::string& name);
  static Coff* make(const char* file, uint64_t fileSize, uint64_t base, const std::string& name);

  // The converters' input (ExecutableInput.cpp). Their outputs are named
  // after it, so it must be a file: false, reported, for a name that leads
  // to a stream (/dev/stdin). makeExecutable reads it as make does and
  // refuses, reported, a COFF file whose header lacks the executable flag,
  // which every executable of the linker carries.
  static bool namesAFile(const std::string& name);
  static Coff* makeExecutable(const std::string& name);

  // Cross-reference checks (CoffVerify.cpp): reports every problem, false when any.
  bool verify() const;

  // The file layout (CoffLayout.cpp): the parts back to back in a fixed order,
  // sections in ascending number. preWrite stores the counts, offsets and a
  // new time stamp in the headers; size is the length of the written object
  // and changes nothing. Both need cScnNum and cScnHdr to name the same
  // sections and cStrTbl's keys to run on from 4 without gaps.
  void preWrite();
  uint64_t size() const;
  // Points each function's aux_fcn entry at its last line entry; part of preWrite.
  void fixupAuxFcns();
  // Whether the stored headers describe this object laid out as preWrite
  // would do it, time stamp and function line pointers apart.
  bool hasOwnLayout() const;
  // preWrite that keeps f_timdat: for an object read in another layout.
  void layOutAgain();

  // The writer (CoffWriter.cpp): false after one reported failure. An object
  // that the format cannot record (a count beyond its field, sections that do
  // not match their headers) is refused before a byte is written. An object
  // whose headers describe another layout (one read from the GNU variant, say)
  // is laid out again before it is written, keeping its time stamp. write()
  // replaces the file named cFileName only when every byte was written;
  // write(file, offset) writes at that offset of an open stream, as a library
  // member, and leaves the stream open.
  bool write();
  bool write(std::FILE* file, int offset);

  // Trace dump of the whole object (CoffDump.cpp). Not const: the section
  // look-ups insert empty entries, as every other by-name look-up does.
  void print(std::ostream& os);

  std::string cFileName;
  filehdr cFileHdr;
  opthdr cOptHdr;
  std::map<int, std::string> cScnNum;
  std::map<std::string, scnhdr> cScnHdr;
  std::map<std::string, Data> cRawData;
  std::map<std::string, std::vector<reloc>> cRelocs;
  std::map<std::string, std::vector<coff_lineno>> cLineInfo;
  std::vector<syment> cSymTbl;
  std::vector<int> cAuxType;
  std::map<int, std::string> cStrTbl;
};

#endif

#ifndef OSTREL_COD_DIRECTORY_H
#define OSTREL_COD_DIRECTORY_H

#include <cstdint>
#include <ostream>

#include "TextField.h" // setText fills the text fields

// The directory block of one 64 KB page of program memory. Fields are in their
// stored order; all 16-bit fields and length bytes are signed. The first
// directory also carries the file-wide texts and table ranges.
class Directory {
public:
  static const int IndexEntries = 128;

  Directory(); // all zero but CodType, which is 1
  Directory(const Directory& other);
  Directory& operator=(const Directory& other);
  void init(const Directory& other);

  // Exactly Block::Size bytes at `at`.
  void store(unsigned char* at) const;
  void load(const unsigned char* at);

  void print(std::ostream& os) const;

  int16_t Index[IndexEntries]; // block of the code for bytes k*512 .. k*512+511 of the page; 0 none
  int8_t SourceLen;
  char Source[63]; // the COD file's own name
  int8_t DateLen;
  char Date[7];
  int16_t Time; // hours * 100 + minutes
  int8_t VersionLen;
  char Version[19];
  int8_t CompilerLen;
  char Compiler[11];
  int8_t NoticeLen;
  char Notice[63];
  int16_t SymTab;
  int16_t SymEnd;
  int16_t NamTab;
  int16_t NamEnd;
  int16_t LineTab;
  int16_t LineEnd;
  int8_t AddrSize;
  int16_t HighAddr; // page number
  int16_t NextDir;  // 0 in the last directory
  int16_t MemMapOfs;
  int16_t MemMapEnd;
  int16_t LocalVars;
  int16_t LocalEnd;
  int16_t CodType;
  int8_t ProcessorLen;
  char Processor[8];
  int16_t LSymTab;
  int16_t LSymEnd;
  int16_t MessTab;
  int16_t MessEnd;
  char Spare[42];
};

#endif

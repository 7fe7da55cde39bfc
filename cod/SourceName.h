#ifndef OSTREL_COD_SOURCENAME_H
#define OSTREL_COD_SOURCENAME_H

#include <cstdint>
#include <ostream>
#include <string>

class Block;

// The source-file name record, 64 bytes. Its place in the source-name table,
// counted from 0, is the file number of the line records.
class SourceName {
public:
  static const int Size = 64;
  static const int MAX_LENGTH = 63; // the field; a name has at most 62 characters

  SourceName();
  // A name of 63 or more characters is a programming error; reject it first.
  explicit SourceName(const std::string& name);
  SourceName(const SourceName& other);
  SourceName& operator=(const SourceName& other);
  void init(const SourceName& other);

  int storedSize() const { return Size; }
  void store(unsigned char* at) const;
  void load(const unsigned char* at);

  static void maker(const Block& block, void (*hook)(void* context, SourceName& record),
                    void* context);
  void print(std::ostream& os) const;

  int8_t FileNameLen; // 0 marks an empty entry
  char FileName[MAX_LENGTH];
};

#endif

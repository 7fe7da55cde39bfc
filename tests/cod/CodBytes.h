#ifndef OSTREL_TESTS_COD_CODBYTES_H
#define OSTREL_TESTS_COD_CODBYTES_H

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Byte strings written out by hand in the tests: bytes({0x04, 'm', ...}).
inline std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values)
    text.push_back(static_cast<char>(value));
  return text;
}

inline std::string zeros(std::size_t count) { return std::string(count, '\0'); }

template <class Record> std::string storedBytes(const Record& record, int size) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(size), 0xEE);
  record.store(buffer.data());
  return std::string(buffer.begin(), buffer.end());
}

// Block number of a COD file: its 512 bytes.
inline std::string blockOf(const std::string& file, int number) {
  return file.substr(static_cast<std::size_t>(number) * 512, 512);
}

// Bytes expected at an offset of a block of a written COD file.
struct BlockBytes {
  const char* name;
  int block;
  int offset;
  std::string expected;
};

inline void expectBlockBytes(const std::string& file, const std::vector<BlockBytes>& rows) {
  for (const BlockBytes& row : rows)
    EXPECT_EQ(blockOf(file, row.block).substr(static_cast<std::size_t>(row.offset), row.expected.size()),
              row.expected)
        << row.name;
}

// A COD file built block by block, for the reader's tests.
class RawCod {
public:
  explicit RawCod(int blocks) : cBytes(static_cast<std::size_t>(blocks) * 512, '\0') {}
  void put16(int block, int offset, int value) {
    cBytes[static_cast<std::size_t>(block * 512 + offset)] = static_cast<char>(value & 0xFF);
    cBytes[static_cast<std::size_t>(block * 512 + offset + 1)] = static_cast<char>((value >> 8) & 0xFF);
  }
  void put(int block, int offset, const std::string& text) {
    cBytes.replace(static_cast<std::size_t>(block * 512 + offset), text.size(), text);
  }
  const std::string& text() const { return cBytes; }

private:
  std::string cBytes;
};

// Directory field offsets, from the format's table.
namespace field {
const int Index = 0x000, SourceLen = 0x100, Source = 0x101, DateLen = 0x140, Date = 0x141, Time = 0x148,
          VersionLen = 0x14A, Version = 0x14B, CompilerLen = 0x15E, Compiler = 0x15F, NoticeLen = 0x16A,
          Notice = 0x16B, SymTab = 0x1AA, SymEnd = 0x1AC, NamTab = 0x1AE, NamEnd = 0x1B0, LineTab = 0x1B2,
          LineEnd = 0x1B4, AddrSize = 0x1B6, HighAddr = 0x1B7, NextDir = 0x1B9, MemMapOfs = 0x1BB,
          MemMapEnd = 0x1BD, LocalVars = 0x1BF, LocalEnd = 0x1C1, CodType = 0x1C3, ProcessorLen = 0x1C5,
          Processor = 0x1C6, LSymTab = 0x1CE, LSymEnd = 0x1D0, MessTab = 0x1D2, MessEnd = 0x1D4,
          Spare = 0x1D6;
}

#endif

#ifndef OSTREL_TESTS_COFF_WRITERFIXTURES_H
#define OSTREL_TESTS_COFF_WRITERFIXTURES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "Error.h"

#include <gtest/gtest.h>

// The time stamp that the layout tests fix the clock to: 0x6553F100.
const uint32_t kLayoutTime = 1700000000;

// The three-section object of the layout's worked example, in memory and not
// yet laid out: .text (code, 6 bytes, 2 relocations, 3 line entries of
// function 2), .udata (uninitialised, 4 zero bytes), .idata (3 bytes, 1
// relocation); symbols .file + aux, _main + aux_fcn, _table; one string of
// 10 characters, "source.asm".
std::unique_ptr<Coff> threeSectionCoff();

// The same object laid out at kLayoutTime and written, byte by byte (354).
std::string threeSectionBytes();

// The smallest object, with f_timdat and f_opthdr 16: 40 bytes.
std::string emptyObjectBytes(uint32_t timdat);

// A member header as the library format spells it: the name, '/', blanks to
// 256 bytes; the date and the size in decimal with the letter l, cut to 11
// and 9 bytes and NUL-padded to 12 and 10; '`' and a line feed.
std::string memberHeader(const std::string& name, uint32_t date, uint64_t size);

// "!<arch>\n" and each member behind its header (date 0, size of its bytes).
struct LibraryMember {
  std::string name;
  std::string bytes;
};
std::string libraryBytes(const std::vector<LibraryMember>& members);

// The bytes that Coff::write(FILE*, 0) puts into a fresh stream, or "" after
// a failure.
std::string writtenBytes(Coff& coff);

// Names of the entries of a directory, sorted.
std::vector<std::string> directoryEntries(const std::string& path);

// What a call printed, and how many errors it counted.
struct Printed {
  std::string output;
  int errors = 0;
};

template <class Operation> Printed printedBy(Operation operation) {
  int before = Error::errors();
  testing::internal::CaptureStdout();
  operation();
  Printed printed;
  printed.output = testing::internal::GetCapturedStdout();
  printed.errors = Error::errors() - before;
  return printed;
}

#endif

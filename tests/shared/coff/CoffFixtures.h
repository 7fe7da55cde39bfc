#ifndef OSTREL_TESTS_COFF_COFFFIXTURES_H
#define OSTREL_TESTS_COFF_COFFFIXTURES_H

#include <memory>
#include <string>

#include "Coff.h"
#include "CoffBuilder.h"

// "34 12 0a" -> the bytes; blanks and line ends are ignored.
std::string fromHex(const std::string& hex);

// The two-section image of the file-layout worked example, written out byte by
// byte: .text (code, 6 bytes, 2 relocations, 3 line entries) and .udata
// (uninitialised, 10 bytes), 5 symbol-table slots, one 9-character string.
// 298 bytes: headers at 36 and 76, contents at 116, relocations at 122, line
// entries at 146, symbols at 194, string table at 284 with length 14.
std::string workedExampleBytes();
// The same image described to the builder.
CoffBuilder workedExampleBuilder();

// Reads an image through the stream form of the reader, capturing what it
// printed and counting the errors it reported.
struct ReadResult {
  std::unique_ptr<Coff> coff;
  std::string output;
  int errors = 0;
};
ReadResult readImage(const std::string& fileBytes, int base = 0, const std::string& name = "test.o");

// "Error - Coff file 'test.o' " + tail + "\n": one reader message.
std::string readerError(const std::string& tail, const std::string& name = "test.o");

#endif

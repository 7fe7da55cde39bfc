#ifndef OSTREL_TESTS_INTELHEXREADER_H
#define OSTREL_TESTS_INTELHEXREADER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Intel HEX text read back as a device programmer loads it: each data byte at
// its address. Written apart from the project's writer, so that a test can
// check what the files hold by address rather than by their record layout.
struct HexMemory {
  std::map<uint64_t, uint8_t> bytes; // address to byte; of a repeated address, the last record's
  std::vector<uint64_t> repeated;    // every address that a record gives again, in file order
};

// Reads one file into memory. step and lane place the bytes of one file of an
// INHX8S pair: the byte at record address a goes to a * step + lane (step 2,
// lane 0 for the low file, 1 for the high file). False for any flaw: a line
// that is no record, a wrong count or checksum, a record type other than data,
// end of file and extended linear address, or a missing or early end of file.
bool readIntelHex(const std::string& text, HexMemory& memory, uint64_t step = 1, uint64_t lane = 0);

#endif

#include <cstring>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffFixtures.h"
#include "Error.h"
#include "RunProgram.h"

namespace {

template <class Record> Record zeroed() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

std::string nameField(const syment& sym) { return std::string(sym._n_name, 8); }

const std::map<int, std::string> kTable = {{4, "ninechars"}, {14, "abcdef"}, {21, "ninechars"}};
const Coff::StringOffsets kOffsets = Coff::stringOffsets(kTable);

TEST(CoffNames, SetNameStoresInlineUpToEightCharacters) {
  const struct {
    std::string name;
    std::string field;
    bool needsString;
  } cases[] = {
      {"exactly8", "exactly8", false},
      {"abcdef", fromHex("61 62 63 64 65 66 00 00"), false}, // in the table, still inline
      {"ninechars", fromHex("00 00 00 00 04 00 00 00"), true}, // lowest of two equal strings
      {"", fromHex("00 00 00 00 00 00 00 00"), true},
  };
  for (const auto& c : cases) {
    syment sym = zeroed<syment>();
    std::memset(&sym, 0x5A, sizeof sym);
    Coff::setName(sym, kTable, c.name);
    EXPECT_EQ(nameField(sym), c.field) << c.name;
    EXPECT_EQ(Coff::needsString(sym), c.needsString) << c.name;
    EXPECT_EQ(uint32_t(sym.n_value), 0x5A5A5A5Au) << "only the name field is written";

    scnhdr hdr = zeroed<scnhdr>();
    Coff::setName(hdr, kTable, c.name);
    EXPECT_EQ(std::string(hdr._s_name, 8), c.field) << c.name;
    EXPECT_EQ(Coff::needsString(hdr), c.needsString) << c.name;

    // Through the table's index of strings: the same fields.
    syment indexedSym = zeroed<syment>();
    Coff::setName(indexedSym, kOffsets, c.name);
    EXPECT_EQ(nameField(indexedSym), c.field) << c.name;
    scnhdr indexedHdr = zeroed<scnhdr>();
    Coff::setName(indexedHdr, kOffsets, c.name);
    EXPECT_EQ(std::string(indexedHdr._s_name, 8), c.field) << c.name;
  }
}

TEST(CoffNames, GetNameReadsInlineOrFromTheTable) {
  const struct {
    std::string field;
    std::string name;
  } cases[] = {
      {"exactly8", "exactly8"},
      {fromHex("61 62 00 00 00 00 00 00"), "ab"},
      {fromHex("61 62 00 63 64 65 66 67"), "ab"}, // bytes after the first NUL do not count
      {fromHex("00 00 00 00 0e 00 00 00"), "abcdef"},
      {fromHex("00 00 00 00 15 00 00 00"), "ninechars"},
  };
  for (const auto& c : cases) {
    syment sym = zeroed<syment>();
    std::memcpy(sym._n_name, c.field.data(), 8);
    EXPECT_EQ(Coff::getName(sym, kTable), c.name);
    scnhdr hdr = zeroed<scnhdr>();
    std::memcpy(hdr._s_name, c.field.data(), 8);
    EXPECT_EQ(Coff::getName(hdr, kTable), c.name);
  }
  aux_file aux = zeroed<aux_file>();
  aux.x_offset = 14; // a short name, found in the table all the same
  EXPECT_EQ(Coff::getName(aux, kTable), "abcdef");
}

// A missing string ends the program: the message, the summary, status -1.
TEST(CoffNames, MissingStringsAreFatal) {
  syment sym = zeroed<syment>();
  sym._n_offset = 5; // one byte into "ninechars"
  scnhdr hdr = zeroed<scnhdr>();
  aux_file aux = zeroed<aux_file>();
  aux.x_offset = 0;
  syment longSym = zeroed<syment>();
  scnhdr longHdr = zeroed<scnhdr>();
  const struct {
    std::function<void()> body;
    std::string message;
  } cases[] = {
      {[&] { Coff::getName(sym, kTable); }, "Unable to find symbol name in string table."},
      {[&] { Coff::getName(hdr, kTable); }, "Unable to find section name in string table."},
      {[&] { Coff::getName(aux, kTable); }, "Unable to find aux_file name in string table."},
      {[&] { Coff::setName(longSym, kTable, "not_in_table"); },
       "Could not find symbol name 'not_in_table' in string table."},
      {[&] { Coff::setName(longHdr, kTable, "not_in_table"); },
       "Could not find section name 'not_in_table' in string table."},
      {[&] { Coff::setName(longSym, kOffsets, "not_in_table"); },
       "Could not find symbol name 'not_in_table' in string table."},
      {[&] { Coff::setName(longHdr, kOffsets, "not_in_table"); },
       "Could not find section name 'not_in_table' in string table."},
  };
  for (const auto& c : cases) {
    int errors = Error::errors() + 1;
    RunResult run = runInChild(c.body);
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_EQ(run.output, "Error - " + c.message + "\nErrors    : " + std::to_string(errors) + "\n\n");
  }
}

} // namespace

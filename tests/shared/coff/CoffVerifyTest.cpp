/*
 * Runs Coff::verify over objects with known faults and compares its result, its printed messages
 * and the number of errors it counts. Most tests start from a freshly read worked example, damage
 * one or more of its cross-references and pass it to the verify helper, which captures standard
 * output around the call. Others build a small object by hand or append an auxiliary entry to
 * probe the limits of valid indexes. The example has five symbol entries, so 5 is the first index
 * out of range until a test appends a sixth.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffFixtures.h"
#include "Error.h"

namespace {

// The worked example passes; each case breaks one cross-reference of a copy.
std::unique_ptr<Coff> workedExample() {
  // The name given here is the one that the expected messages quote.
  ReadResult read = readImage(workedExampleBytes(), 0, "v.o");
  // A failed read leaves no object to return, so the helper throws with the reader's own messages
  // instead of letting a test use a null pointer.
  if (!read.coff)
    throw std::runtime_error("worked example unreadable: " + read.output);
  return std::move(read.coff);
}

// What one verify call did: errors is the increase during that call, not the running total.
struct Verified {
  bool passed;
  std::string output;
  int errors;
};

// The error counter outlives a single call, so its value is taken before and subtracted after. The
// result of coff.verify() is stored first because the captured text is complete only once the call
// has returned.
Verified verify(const Coff& coff) {
  int before = Error::errors();
  testing::internal::CaptureStdout();
  bool passed = coff.verify();
  return {passed, testing::internal::GetCapturedStdout(), Error::errors() - before};
}

// An all-zero entry, ready to be appended to a symbol table and filled in as an auxiliary entry.
syment slot() {
  syment s;
  std::memset(&s, 0, sizeof s);
  return s;
}

// One row of the fault table: damage edits a sound object in place, and output is the complete
// text that verify must then print, so an additional message fails the case too.
struct VerifyCase {
  const char* what;
  std::function<void(Coff&)> damage;
  std::string output;
};

TEST(CoffVerify, EachFaultHasItsMessage) {
  const VerifyCase cases[] = {
      {"n_scnum beyond the sections", [](Coff& c) { c.cSymTbl[4].n_scnum = 3; },
       "Error - Coff file 'v.o' symbol[4] has an invalid n_scnum.\n"},
      {"n_scnum -3", [](Coff& c) { c.cSymTbl[0].n_scnum = -3; },
       "Error - Coff file 'v.o' symbol[0] has an invalid n_scnum.\n"},
      {"name offset not a key",
       [](Coff& c) {
         // Zero in the first word turns the second into a string table offset. 5 is the key of no
         // string, so the name cannot be found.
         c.cSymTbl[2]._n_zeroes = 0;
         c.cSymTbl[2]._n_offset = 5;
       },
       "Error - Coff file 'v.o' symbol[2] has an invalid n_offset.\n"},
      {"all-zero name refers to offset 0", [](Coff& c) { std::memset(c.cSymTbl[4]._n_name, 0, 8); },
       "Error - Coff file 'v.o' symbol[4] has an invalid n_offset.\n"},
      {"section name offset, position in name order",
       [](Coff& c) {
         // The character '!' is 0x21 and '.' is 0x2e, so both new names come first and .text moves
         // from position 0 to 2, the number in the expected message. Each new section gets a
         // number and a header, which keeps the section count check quiet.
         for (const char* name : {"!a", "!b"}) { // sort before ".text"
           c.cScnNum[int(c.cScnNum.size()) + 1] = name;
           std::memcpy(c.cScnHdr[name]._s_name, name, 2);
         }
         c.cScnHdr[".text"]._s_zeroes = 0;
         c.cScnHdr[".text"]._s_offset = 99;
       },
       "Error - Coff file 'v.o' section[2] has an invalid s_offset.\n"},
      {"relocation symbol index N", [](Coff& c) { c.cRelocs[".text"].back().r_symndx = 5; },
       "Error - Coff file 'v.o', section '.text' reloc[1] has an invalid r_symndx.\n"},
      {"aux_fcn with two bad indexes reported once",
       [](Coff& c) {
         // Two bad indexes in one auxiliary entry give a single message, unlike the two indexes of
         // a line entry below.
         auxAs<aux_fcn>(c.cSymTbl[3]).x_tagndx = 5;
         auxAs<aux_fcn>(c.cSymTbl[3]).x_endndx = 0xFFFFFFFF;
       },
       "Error - Coff file 'v.o' symbol[3] has an invalid index.\n"},
      {"line entry source index", [](Coff& c) { c.cLineInfo[".text"].front().l_srcndx = 5; },
       "Error - Coff file 'v.o', section '.text' line[0] has an invalid l_srcndx.\n"},
      {"function index without LINENO_HASFCN",
       [](Coff& c) {
         // Clearing the flag does not exempt the index: l_fcnndx must be in range even when the
         // entry does not claim to have a function.
         c.cLineInfo[".text"].back().l_flags = 0;
         c.cLineInfo[".text"].back().l_fcnndx = 5;
       },
       "Error - Coff file 'v.o', section '.text' line[2] has an invalid l_fcnndx.\n"},
      {"both indexes of one line entry",
       [](Coff& c) {
         // The source and function indexes of a line entry are checked separately, so one entry
         // yields two messages.
         c.cLineInfo[".text"].front().l_srcndx = 7;
         c.cLineInfo[".text"].front().l_fcnndx = 7;
       },
       "Error - Coff file 'v.o', section '.text' line[0] has an invalid l_srcndx.\n"
       "Error - Coff file 'v.o', section '.text' line[0] has an invalid l_fcnndx.\n"},
      {"two numbers for one section", [](Coff& c) { c.cScnNum[3] = ".text"; },
       "Error - Coff file 'v.o', cScnHdr.size() != cScnNum.size() . \n"},
  };
  for (const VerifyCase& c : cases) {
    // A new object for each case keeps the damage of earlier rows out of the expected text.
    std::unique_ptr<Coff> coff = workedExample();
    c.damage(*coff);
    Verified result = verify(*coff);
    EXPECT_FALSE(result.passed) << c.what;
    EXPECT_EQ(result.output, c.output) << c.what;
  }
}

// With no symbols at all, the message comes once for each section that has relocations: "a" holds
// two and "c" one, which gives two messages, not three. The index 1000 is not reported separately.
TEST(CoffVerify, RelocationsWithoutSymbols) {
  Coff coff;
  coff.cFileName = "r.o";
  for (const char* name : {"a", "b", "c"}) {
    coff.cScnNum[int(coff.cScnNum.size()) + 1] = name;
    coff.cScnHdr[name]._s_name[0] = name[0];
  }
  reloc r;
  std::memset(&r, 0, sizeof r);
  r.r_symndx = 1000;
  coff.cRelocs["a"] = {r, r};
  // Indexing the map creates an empty relocation list, which must count as having no relocations.
  coff.cRelocs["b"];
  coff.cRelocs["c"] = {r};
  Verified result = verify(coff);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.output, "Error - Coff file 'r.o' has relocation entries but an empty symbol table.\n"
                           "Error - Coff file 'r.o' has relocation entries but an empty symbol table.\n");

  // The lists stay in the map but are empty, so the missing symbol table is no longer a fault.
  coff.cRelocs["a"].clear();
  coff.cRelocs["c"].clear();
  EXPECT_TRUE(verify(coff).passed); // a stripped executable's shape
}

TEST(CoffVerify, SoundObjectsAndBoundaryValuesPass) {
  EXPECT_TRUE(verify(Coff()).passed);

  std::unique_ptr<Coff> coff = workedExample();
  Verified result = verify(*coff);
  EXPECT_TRUE(result.passed);
  EXPECT_EQ(result.output, "");

  // Index N - 1 passes, all ones passes as a callee; aux slots are no primaries.
  coff->cSymTbl.push_back(slot());
  // cAuxType runs parallel to cSymTbl, one kind for each entry, so both grow together.
  coff->cAuxType.push_back(AUX_FCN_CALLS);
  auxAs<aux_fcn_calls>(coff->cSymTbl.back()).x_calleendx = 0xFFFFFFFF;
  // As the section number of a primary symbol, -9 would be faulted; in an auxiliary entry these
  // bytes have another meaning and must be skipped.
  coff->cSymTbl.back().n_scnum = -9;
  // The appended entry raised the count to six, so index 5, a fault in the table above, is now the
  // last valid one.
  coff->cRelocs[".text"].back().r_symndx = 5;
  coff->cLineInfo[".text"].back().l_fcnndx = 5;
  // The special section numbers N_UNDEF and N_ABS name no section and still pass, whereas -3 is
  // refused above.
  coff->cSymTbl[0].n_scnum = N_UNDEF;
  coff->cSymTbl[4].n_scnum = N_ABS;
  EXPECT_TRUE(verify(*coff).passed);

  // 6 equals the number of entries, so it is the first bad index; only all ones is exempt as a
  // callee.
  auxAs<aux_fcn_calls>(coff->cSymTbl.back()).x_calleendx = 6;
  result = verify(*coff);
  EXPECT_EQ(result.output, "Error - Coff file 'v.o' symbol[5] has an invalid index.\n");
}

TEST(CoffVerify, QuietRunsCountEveryFault) {
  std::unique_ptr<Coff> coff = workedExample();
  coff->cSymTbl[2].n_scnum = 7;
  coff->cSymTbl[4].n_scnum = 8;
  Error::quiet(true);
  Verified result = verify(*coff);
  // The setting is global, so it is switched back before the checks; left on, it would silence the
  // messages that later tests compare.
  Error::quiet(false);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, 2);
}

// Stores a 32-bit little-endian value at a byte offset of an 18-byte entry, as
// the file lays it out, so that no record structure of the code is relied on.
void storeAt(syment& entry, std::size_t offset, uint32_t value) {
  // Byte i receives bits 8i to 8i+7, so the value 6 is stored as 06 00 00 00 whatever the byte
  // order of the host.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&entry);
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The symbol-index fields of each auxiliary kind, by byte offset in the entry.
// An index equal to the number of entries is faulted, one below passes, and the
// other bytes of the entry are no index whatever they hold.
TEST(CoffVerify, AuxiliaryIndexFieldsOfEachKind) {
  const struct {
    const char* what;
    int kind;
    std::vector<std::size_t> indexOffsets;
  } cases[] = {
      {"tag: x_endndx", AUX_TAG, {12}},
      {"end of structure: x_tagndx", AUX_EOS, {0}},
      {"function: x_tagndx and x_endndx", AUX_FCN, {0, 12}},
      {"array: x_tagndx", AUX_ARR, {0}},
      {"block or function: x_endndx", AUX_BOBF, {12}},
      {"variable: x_tagndx", AUX_VAR, {0}},
      {"function call: x_calleendx", AUX_FCN_CALLS, {0}},
      {"file: none", AUX_FILE, {}},
      {"section: none", AUX_SCN, {}},
      {"end of block or function: none", AUX_EOBF, {}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Coff> coff = workedExample();
    coff->cSymTbl.push_back(slot());
    coff->cAuxType.push_back(c.kind);
    const uint32_t count = static_cast<uint32_t>(coff->cSymTbl.size()); // 6: the new entry is symbol[5]
    syment& entry = coff->cSymTbl.back();

    // The words that hold no index for this kind get 0xFFFFFFFE, which would fail as an index; all
    // ones would prove less, since a callee index may hold it. The index words stay 0, which is
    // valid. Bytes 16 and 17 lie beyond the last whole word and are filled separately.
    for (std::size_t offset : {0, 4, 8, 12})
      if (std::find(c.indexOffsets.begin(), c.indexOffsets.end(), offset) == c.indexOffsets.end())
        storeAt(entry, offset, 0xFFFFFFFE);
    reinterpret_cast<unsigned char*>(&entry)[16] = 0xFF;
    reinterpret_cast<unsigned char*>(&entry)[17] = 0xFF;
    Verified result = verify(*coff);
    EXPECT_TRUE(result.passed) << c.what << ": bytes that hold no index";
    EXPECT_EQ(result.output, "") << c.what;

    // Each index field is tried on its own at count - 1 and at count. Resetting it to 0 afterwards
    // matters for the function kind, whose second field at byte 12 would otherwise be tested while
    // byte 0 is still bad.
    for (std::size_t offset : c.indexOffsets) {
      storeAt(entry, offset, count - 1);
      EXPECT_TRUE(verify(*coff).passed) << c.what << " at " << offset << ": the last entry";
      storeAt(entry, offset, count);
      result = verify(*coff);
      EXPECT_FALSE(result.passed) << c.what << " at " << offset;
      EXPECT_EQ(result.output, "Error - Coff file 'v.o' symbol[5] has an invalid index.\n") << c.what << " at " << offset;
      storeAt(entry, offset, 0);
    }
  }
}

// Each check runs over its whole table before the next begins, so the
// messages come in the order of the checks, not of the entries.
TEST(CoffVerify, ChecksRunInTheirOrder) {
  std::unique_ptr<Coff> coff = workedExample();
  // The faults are planted from the last check to the first, the reverse of the expected messages.
  // Symbol 4 is also reported before symbol 2, because the section number check finishes before
  // the name check starts.
  coff->cScnNum[3] = ".text";                       // section count
  std::next(coff->cLineInfo[".text"].begin())->l_fcnndx = 7; // line function index
  coff->cLineInfo[".text"].front().l_srcndx = 7;   // line source index
  auxAs<aux_fcn>(coff->cSymTbl[3]).x_endndx = 9;   // auxiliary index
  coff->cRelocs[".text"].back().r_symndx = 5;      // relocation symbol
  coff->cScnHdr[".text"]._s_zeroes = 0;            // section name
  coff->cScnHdr[".text"]._s_offset = 99;
  coff->cSymTbl[2]._n_zeroes = 0;                  // symbol name
  coff->cSymTbl[2]._n_offset = 5;
  coff->cSymTbl[4].n_scnum = 9;                    // symbol section
  Verified result = verify(*coff);
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.output, "Error - Coff file 'v.o' symbol[4] has an invalid n_scnum.\n"
                           "Error - Coff file 'v.o' symbol[2] has an invalid n_offset.\n"
                           "Error - Coff file 'v.o' section[0] has an invalid s_offset.\n"
                           "Error - Coff file 'v.o', section '.text' reloc[1] has an invalid r_symndx.\n"
                           "Error - Coff file 'v.o' symbol[3] has an invalid index.\n"
                           "Error - Coff file 'v.o', section '.text' line[0] has an invalid l_srcndx.\n"
                           "Error - Coff file 'v.o', section '.text' line[1] has an invalid l_fcnndx.\n"
                           "Error - Coff file 'v.o', cScnHdr.size() != cScnNum.size() . \n");
  EXPECT_EQ(result.errors, 8);
}

} // namespace

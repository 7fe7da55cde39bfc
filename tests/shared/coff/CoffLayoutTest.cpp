/*
 * Checks how a Coff object assigns file offsets to its parts. The file runs from headers through
 * contents, relocations, line entries and symbols to strings; size() computes its length, and
 * preWrite() also stores counts, pointers and the time stamp in the headers. Most tests change a
 * small object, lay it out and compare section headers through Placement. Others follow the trace
 * output, recognise and restore a layout with hasOwnLayout() and layOutAgain(), or step through
 * symbol slots with nextPrimary().
 */
#include <cstring>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffFixtures.h"
#include "Debug.h"
#include "Clock.h"
#include "SymbolWalk.h"
#include "WriterFixtures.h"

namespace {

// Fixes the clock at kLayoutTime, because preWrite() stamps the file header with the current time.
// gtest runs TearDown after a failed assertion as well, so the fixed time does not leak into later
// tests.
class CoffLayout : public testing::Test {
protected:
  void SetUp() override { platform::setClockForTests(kLayoutTime); }
  void TearDown() override { platform::clearClockForTests(); }
};

// The six fields of a section header that the layout sets.
struct Placement {
  // The order matters, as the tests fill this struct by position: each count or size comes before
  // its pointer. Six members of the same type leave no padding, which is what lets operator==
  // compare raw memory.
  uint32_t size, scnptr, nreloc, relptr, nlnno, lnnoptr;
  bool operator==(const Placement& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

Placement placementOf(const scnhdr& hdr) {
  return {hdr.s_size, hdr.s_scnptr, hdr.s_nreloc, hdr.s_relptr, hdr.s_nlnno, hdr.s_lnnoptr};
}

// gtest finds this operator by argument lookup and uses it to show both placements when a
// comparison fails; otherwise it would print raw bytes.
std::ostream& operator<<(std::ostream& os, const Placement& p) {
  return os << "{" << p.size << ", " << p.scnptr << ", " << p.nreloc << ", " << p.relptr << ", " << p.nlnno << ", "
            << p.lnnoptr << "}";
}

// In the three-section object slot 2 is the symbol _main and slot 3 its auxiliary entry.
uint32_t lnnoptrOfMain(const Coff& coff) { return auxAs<aux_fcn>(coff.cSymTbl[3]).x_lnnoptr; }

// What a trace switch makes an operation print.
template <class Operation> std::string traced(const std::string& switchName, Operation operation) {
  Debug(switchName, 1);
  testing::internal::CaptureStdout();
  operation();
  std::string output = testing::internal::GetCapturedStdout();
  // The switch outlives the operation, so it is turned off here to keep later tests from printing
  // traces into their own captured output.
  Debug(switchName, 0);
  return output;
}

TEST_F(CoffLayout, EmptyObjectIsFortyBytesAndGetsOnlyItsCountsAndMagic) {
  Coff coff;
  coff.cFileHdr.f_opthdr = 7;
  coff.cFileHdr.f_flags = 0x8000;
  coff.cOptHdr.proc_type = 0x1234;
  // The 40 bytes are the file header (20), the optional header (16) and the length field of an
  // empty string table (4).
  EXPECT_EQ(coff.size(), 40u);
  // These stale values do not match the empty object. preWrite() has to replace them with real
  // counts, while f_opthdr, f_flags and proc_type keep what was set above.
  coff.cFileHdr.f_nscns = 9;
  coff.cFileHdr.f_symptr = 99;
  coff.cFileHdr.f_nsyms = 5;
  coff.preWrite();
  // The unary plus makes a temporary from each header field, so EXPECT_EQ binds its reference
  // parameters to that and not to the field itself.
  EXPECT_EQ(+coff.cFileHdr.f_magic, F_MAGIC);
  EXPECT_EQ(+coff.cFileHdr.f_nscns, 0);
  EXPECT_EQ(+coff.cFileHdr.f_timdat, kLayoutTime);
  EXPECT_EQ(+coff.cFileHdr.f_symptr, 0u);
  EXPECT_EQ(+coff.cFileHdr.f_nsyms, 0u);
  EXPECT_EQ(+coff.cFileHdr.f_opthdr, 7);
  EXPECT_EQ(+coff.cFileHdr.f_flags, 0x8000);
  EXPECT_EQ(uint32_t(coff.cOptHdr.proc_type), 0x1234u);
  EXPECT_EQ(coff.size(), 40u);
}

TEST_F(CoffLayout, ThreeSectionExampleGetsTheWorkedOffsets) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // The length is already right before any pointer is set, so size() works from the parts
  // themselves and not from header offsets.
  EXPECT_EQ(coff->size(), 354u);
  coff->preWrite();
  EXPECT_EQ(coff->size(), 354u);
  EXPECT_EQ(+coff->cFileHdr.f_nscns, 3);
  EXPECT_EQ(+coff->cFileHdr.f_symptr, 249u);
  EXPECT_EQ(+coff->cFileHdr.f_nsyms, 5u);
  // Headers end at 36 + 3 * 40 = 156. Nine content bytes lead to relocations at 165, three of
  // those at 12 bytes each lead to line entries at 201, and three of these at 16 bytes each lead
  // to symbols at 249.
  EXPECT_EQ(placementOf(coff->cScnHdr.at(".text")), (Placement{6, 156, 2, 165, 3, 201}));
  EXPECT_EQ(placementOf(coff->cScnHdr.at(".udata")), (Placement{4, 0, 0, 0, 0, 0}));
  // .idata starts at 162, directly after the six bytes of .text: .udata lies between them by
  // number but takes no file space.
  EXPECT_EQ(placementOf(coff->cScnHdr.at(".idata")), (Placement{3, 162, 1, 189, 0, 0}));
  EXPECT_EQ(lnnoptrOfMain(*coff), 233u);
  // Name, addresses and flags stay as the linker set them.
  EXPECT_STREQ(coff->cScnHdr.at(".udata")._s_name, ".udata");
  EXPECT_EQ(+coff->cScnHdr.at(".idata").s_paddr, 0x30u);
  EXPECT_EQ(+coff->cScnHdr.at(".udata").s_flags, STYP_BSS);
}

TEST_F(CoffLayout, SizeTracesTheWorkedLayoutValues) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // Each start is the previous start plus the previous length: 0x24 + 0x78 = 0x9c, and so on to
  // 0x153 + 0xf = 0x162, the 354 bytes that size() returns.
  EXPECT_EQ(traced("Coff::size", [&] { coff->size(); }),
            "\nCoff::size\n"
            "secHdrStart=0x00000024, secHdrLength=0x00000078\n"
            "rawDataStart=0x0000009c, rawDataLength=0x00000009\n"
            "relocStart=0x000000a5, relocLength=0x00000024\n"
            "lineStart=0x000000c9, lineLength=0x00000030\n"
            "symbolStart=0x000000f9, symbolLength=0x0000005a\n"
            "stringStart=0x00000153, stringLength=0x0000000f\n"
            "fileLength=0x00000162\n");
}

TEST_F(CoffLayout, PreWriteTracesEachSectionAndEachFunctionMatch) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // traced() handles a single switch, so the second one is turned on and off around it.
  Debug("Coff::fixupAuxFcns", 1);
  std::string output = traced("Coff::preWrite", [&] { coff->preWrite(); });
  Debug("Coff::fixupAuxFcns", 0);
  // The section lines trace the running offsets, so .udata shows 0xa2 here although its header
  // pointer becomes 0. The last three lines give the old and new line pointer of _main, which
  // moves on with each matching entry and ends at 0xe9, or 233.
  EXPECT_EQ(output,
            "\nCoff::preWrite\n"
            "secHdrStart=0x00000024, secHdrLength=0x00000078\n"
            "rawDataStart=0x0000009c, rawDataLength=0x00000009\n"
            "relocStart=0x000000a5, relocLength=0x00000024\n"
            "lineStart=0x000000c9, lineLength=0x00000030\n"
            "symbolStart=0x000000f9, symbolLength=0x0000005a\n"
            "stringStart=0x00000153, stringLength=0x0000000f\n"
            "scnNum=1, secName=.text\n"
            "raw data: size=0x00000006, ptr=0x0000009c\n"
            "reloc: num=2, ptr=0x000000a5\n"
            "line: num=3, ptr=0x000000c9\n"
            "scnNum=2, secName=.udata\n"
            "raw data: size=0x00000004, ptr=0x000000a2\n"
            "reloc: num=0, ptr=0x000000bd\n"
            "line: num=0, ptr=0x000000f9\n"
            "scnNum=3, secName=.idata\n"
            "raw data: size=0x00000003, ptr=0x000000a2\n"
            "reloc: num=1, ptr=0x000000bd\n"
            "line: num=0, ptr=0x000000f9\n"
            "Coff::fixupAuxFcns() - symbol '_main' in section '.text'  from 0x00000000 to 0x000000c9\n"
            "Coff::fixupAuxFcns() - symbol '_main' in section '.text'  from 0x000000c9 to 0x000000d9\n"
            "Coff::fixupAuxFcns() - symbol '_main' in section '.text'  from 0x000000d9 to 0x000000e9\n");
}

TEST_F(CoffLayout, FunctionLinePointerIsTheLastMatchingEntry) {
  // Line entries lie at 201, 217 and 233. An entry matches when it has LINENO_HASFCN and names the
  // symbol's slot, 2; clearing the flag on the third leaves 217 as the last match.
  struct Case {
    const char* what;
    uint16_t thirdFlags;
    uint32_t functionOfAll;
    uint32_t expected;
  } cases[] = {
      {"all three match", LINENO_HASFCN, 2, 233},
      {"third without LINENO_HASFCN", 0, 2, 217},
      {"no entry names the function", LINENO_HASFCN, 7, 0xABCD},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Coff> coff = threeSectionCoff();
    // A recognisable old value shows that the pointer is left alone when no entry matches, rather
    // than being reset to 0.
    auxAs<aux_fcn>(coff->cSymTbl[3]).x_lnnoptr = 0xABCD;
    for (coff_lineno& entry : coff->cLineInfo[".text"])
      entry.l_fcnndx = c.functionOfAll;
    coff->cLineInfo[".text"].back().l_flags = c.thirdFlags;
    coff->preWrite();
    EXPECT_EQ(lnnoptrOfMain(*coff), c.expected) << c.what;
  }
}

TEST_F(CoffLayout, FunctionsOutsideTheTableOrTheSectionsAreSkipped) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // A function in a section that has no number, and one whose aux entry
  // would lie beyond the table.
  coff->cSymTbl[2].n_scnum = 9;
  // The copy is a function in a valid section, so its auxiliary count is the reason to skip it:
  // slot 4 is the last one, and an entry after it would be slot 5 of a five-slot table.
  coff->cSymTbl[4] = coff->cSymTbl[2];
  coff->cSymTbl[4].n_scnum = 1;
  coff->cSymTbl[4].n_numaux = 100;
  auxAs<aux_fcn>(coff->cSymTbl[3]).x_lnnoptr = 77;
  std::vector<syment> before = coff->cSymTbl;
  coff->preWrite();
  // Comparing all slots at 18 bytes each also catches a stray write outside the line pointer.
  EXPECT_EQ(std::memcmp(before.data(), coff->cSymTbl.data(), 18 * before.size()), 0);
  // Looking up section number 9 must not add an entry, as operator[] on a map would.
  EXPECT_EQ(coff->cScnNum.size(), 3u);
  EXPECT_EQ(coff->cScnHdr.size(), 3u);
  EXPECT_EQ(coff->cLineInfo.size(), 3u);
}

TEST_F(CoffLayout, SectionsArePlacedByNumberNotByName) {
  Coff coff;
  // The names sort in the opposite order to the numbers, so a walk in name order would place alpha
  // first and fail.
  coff.cScnNum = {{1, "zeta"}, {2, "alpha"}};
  coff.cScnHdr["zeta"].s_flags = STYP_TEXT;
  coff.cScnHdr["alpha"].s_flags = STYP_TEXT;
  coff.cRawData["zeta"] = Data(2, "\x01\x02");
  coff.cRawData["alpha"] = Data(3, "\x03\x04\x05");
  coff.cRelocs["zeta"].resize(1);
  coff.cRelocs["alpha"].resize(2);
  coff.cLineInfo["zeta"].resize(2);
  coff.cLineInfo["alpha"].resize(1);
  coff.preWrite();
  // Headers end at 116; contents 116..120, relocations 121..156, lines 157..204.
  EXPECT_EQ(placementOf(coff.cScnHdr["zeta"]), (Placement{2, 116, 1, 121, 2, 157}));
  EXPECT_EQ(placementOf(coff.cScnHdr["alpha"]), (Placement{3, 118, 2, 133, 1, 189}));
}

TEST_F(CoffLayout, EmptyPartsGetZeroPointersAndLeaveTheOffsetsAlone) {
  Coff coff;
  // The three sections cover a name with no entry in the content, relocation and line maps, one
  // with empty contents and relocations, and one with real data.
  coff.cScnNum = {{1, "none"}, {2, "empty"}, {3, "full"}};
  for (const char* name : {"none", "empty", "full"})
    coff.cScnHdr[name].s_flags = STYP_DATA;
  coff.cRawData["empty"] = Data();
  // The bare subscript is deliberate: it creates an empty relocation list.
  coff.cRelocs["empty"];
  coff.cRawData["full"] = Data(1, "\x11");
  coff.cRelocs["full"].resize(1);
  coff.cLineInfo["full"].resize(1);
  coff.preWrite();
  EXPECT_EQ(placementOf(coff.cScnHdr["none"]), (Placement{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(placementOf(coff.cScnHdr["empty"]), (Placement{0, 0, 0, 0, 0, 0}));
  // Headers end at 156, and the two sections before this one add nothing. One content byte gives
  // 157, and one 12-byte relocation gives 169.
  EXPECT_EQ(placementOf(coff.cScnHdr["full"]), (Placement{1, 156, 1, 157, 1, 169}));
  // Afterwards each section has an entry in the three maps, and no more.
  for (const char* name : {"none", "empty", "full"}) {
    EXPECT_EQ(coff.cRawData.count(name), 1u) << name;
    EXPECT_EQ(coff.cRelocs.count(name), 1u) << name;
    EXPECT_EQ(coff.cLineInfo.count(name), 1u) << name;
  }
  EXPECT_EQ(coff.cScnHdr.size(), 3u);
}

TEST_F(CoffLayout, StringsWithoutSymbolsFollowTheLineEntries) {
  Coff coff;
  coff.cScnNum = {{1, ".text"}};
  coff.cScnHdr[".text"].s_flags = STYP_TEXT;
  coff.cRawData[".text"] = Data(2, "\x01\x02");
  // Each key is the string's offset in the table: "abc" and its null fill 4 to 7, so the next
  // string starts at 8.
  coff.cStrTbl = {{4, "abc"}, {8, "long_section"}};
  coff.preWrite();
  EXPECT_EQ(+coff.cFileHdr.f_symptr, 0u);
  EXPECT_EQ(+coff.cFileHdr.f_nsyms, 0u);
  // 36 + 40 + 2 bytes, then the table: 4 + 4 + 13.
  EXPECT_EQ(coff.size(), 78u + 21u);
}

TEST_F(CoffLayout, SecondPreWriteChangesOnlyTheTimeStamp) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  coff->preWrite();
  Coff first(*coff);
  platform::setClockForTests(kLayoutTime + 60);
  coff->preWrite();
  EXPECT_EQ(+coff->cFileHdr.f_timdat, kLayoutTime + 60);
  // With the old time stamp put back, comparing the whole file header can fail only on some other
  // field.
  coff->cFileHdr.f_timdat = first.cFileHdr.f_timdat;
  EXPECT_EQ(std::memcmp(&coff->cFileHdr, &first.cFileHdr, sizeof(filehdr)), 0);
  for (const auto& entry : first.cScnHdr)
    EXPECT_EQ(std::memcmp(&coff->cScnHdr.at(entry.first), &entry.second, sizeof(scnhdr)), 0) << entry.first;
  EXPECT_EQ(std::memcmp(coff->cSymTbl.data(), first.cSymTbl.data(), 18 * first.cSymTbl.size()), 0);
}

TEST_F(CoffLayout, SizeChangesNothingAndCountsUninitialisedDataAsNoBytes) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // Contents under a name without a header count as ordinary bytes, and
  // asking for the size must not add that header.
  coff->cRawData["orphan"] = Data(5);
  // The five orphan bytes raise the length from 354 to 359. Asking twice shows that the first call
  // left nothing behind that changes the second answer.
  EXPECT_EQ(coff->size(), 359u);
  EXPECT_EQ(coff->size(), 359u);
  EXPECT_EQ(coff->cScnHdr.count("orphan"), 0u);
  // The header of .udata has STYP_BSS, so even 400 bytes of contents add nothing to the file
  // length.
  coff->cRawData[".udata"] = Data(400);
  EXPECT_EQ(coff->size(), 359u);
}

TEST_F(CoffLayout, OwnLayoutIsRecognisedAndRestored) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  EXPECT_FALSE(coff->hasOwnLayout());
  coff->preWrite();
  EXPECT_TRUE(coff->hasOwnLayout());
  Coff laidOut(*coff);
  // The layout put this pointer at 189, so being off by a single byte is enough for the layout no
  // longer to count as its own.
  coff->cScnHdr[".idata"].s_relptr = 190;
  EXPECT_FALSE(coff->hasOwnLayout());
  // layOutAgain() differs from preWrite() here: it sets the optional header size back to 16 but
  // keeps the time stamp it finds, 5, instead of reading the clock.
  coff->cFileHdr.f_opthdr = 0;
  coff->cFileHdr.f_timdat = 5;
  coff->layOutAgain();
  EXPECT_TRUE(coff->hasOwnLayout());
  EXPECT_EQ(+coff->cFileHdr.f_timdat, 5u);
  EXPECT_EQ(+coff->cFileHdr.f_opthdr, 16);
  EXPECT_EQ(std::memcmp(&coff->cScnHdr[".idata"], &laidOut.cScnHdr[".idata"], sizeof(scnhdr)), 0);
}

// The expected step is one slot plus the auxiliary count, cut off at the table size: count 3 at
// slot 0 gives 4, while count 4 at slot 1 would give 6 and becomes 5. A negative count is taken as
// none, so the walk cannot stand still or go back, and an index already past the end gives the
// table size.
TEST(SymbolWalk, EveryStepAdvancesAndStaysInTheTable) {
  struct Case {
    int8_t numaux;
    uint64_t index, tableSize, next;
  } cases[] = {
      {0, 0, 5, 1},    {3, 0, 5, 4},   {3, 1, 5, 5},  {4, 1, 5, 5},  {127, 2, 5, 5},
      {-1, 0, 5, 1},   {-128, 3, 5, 4}, {0, 4, 5, 5},  {1, 4, 5, 5},  {2, 7, 5, 5},
  };
  for (const Case& c : cases) {
    syment sym;
    std::memset(&sym, 0, sizeof sym);
    sym.n_numaux = c.numaux;
    EXPECT_EQ(nextPrimary(sym, c.index, c.tableSize), c.next)
        << "numaux " << int(c.numaux) << " at " << c.index << " of " << c.tableSize;
  }
}

} // namespace

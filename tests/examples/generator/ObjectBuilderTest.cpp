// The object built from a description, read back field by field: section
// flags and addresses, symbol values and line addresses in locations of the
// section's memory, the function entries of the call graph, the fixed time
// stamp. Packed record fields are copied before they are compared.
#include <gtest/gtest.h>

#include <sstream>

#include "ObjectDescription.h"
#include "Clock.h"

using namespace objgen;

namespace {

Coff build(const std::string& text) {
  std::istringstream in(text);
  return buildObject(readDescription("t.desc", in), "t.o");
}

std::string body(const std::string& processor) {
  return "processor " + processor +
         "\n"
         "source s.src\n"
         "section .frame_long_name actrec overlay\n"
         "label v\n"
         "  space 2\n"
         "section .c code at 0x10 shared\n"
         "label start\n"
         "  word 0000 line 1\n"
         "function f frame .frame_long_name interrupt 1 calls g\n"
         "  word 0000 line 2\n"
         "  word 0008 line 3\n"
         "function g global\n"
         "  word 0008 line 4\n"
         "section .d idata access\n"
         "  data 01 02\n"
         "label d2\n"
         "  data 03\n";
}

class ObjectBuilder : public ::testing::TestWithParam<std::pair<std::string, uint32_t>> {};

// Code counts in program-memory locations: 2 bytes on the 14-bit core, 1 on
// the byte-addressed core. Data always counts bytes.
TEST_P(ObjectBuilder, CountsInLocationsOfTheSectionsMemory) {
  uint32_t bytesPerWord = GetParam().second;
  uint32_t word = 2 / bytesPerWord;
  platform::setClockForTests(1700000000);
  Coff coff = build(body(GetParam().first));
  platform::clearClockForTests();

  EXPECT_EQ(uint32_t(coff.cFileHdr.f_timdat), 0u);
  EXPECT_EQ(uint16_t(coff.cFileHdr.f_flags), 0u);
  EXPECT_TRUE(coff.hasOwnLayout());
  EXPECT_EQ(coff.cScnNum.at(1), ".frame_long_name");
  const scnhdr& frame = coff.cScnHdr.at(".frame_long_name");
  EXPECT_TRUE(Coff::needsString(frame));
  EXPECT_EQ(uint32_t(frame.s_flags), STYP_ACTREC | STYP_OVERLAY);
  EXPECT_EQ(uint32_t(frame.s_size), 2u);
  const scnhdr& code = coff.cScnHdr.at(".c");
  EXPECT_EQ(uint32_t(code.s_flags), STYP_TEXT | STYP_ABSOLUTE | STYP_SHARED);
  EXPECT_EQ(uint32_t(code.s_paddr), 0x10u);
  EXPECT_EQ(uint32_t(coff.cScnHdr.at(".d").s_flags), STYP_DATA | STYP_ACCESS);

  // .file and its aux, v, start, f with aux_fcn, a call and an interrupt mark,
  // g with its aux_fcn, d2, .eof.
  const std::vector<syment>& t = coff.cSymTbl;
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(coff.cAuxType, (std::vector<int>{0, AUX_FILE, 0, 0, 0, AUX_FCN, AUX_FCN_CALLS, AUX_FCN_CALLS, 0,
                                             AUX_FCN, 0, 0}));
  struct Expected {
    std::size_t index;
    std::string name;
    uint32_t value;
    int16_t section;
    int8_t storageClass;
  } symbols[] = {
      {2, "v", 0, 1, C_STAT},
      {3, "start", 0x10, 2, C_STAT},
      {4, "f", 0x10 + word, 2, C_STAT},
      {8, "g", 0x10 + 3 * word, 2, C_EXT},
      {10, "d2", 2, 3, C_STAT},
  };
  for (const Expected& e : symbols) {
    EXPECT_EQ(Coff::getName(t[e.index], coff.cStrTbl), e.name);
    EXPECT_EQ(uint32_t(t[e.index].n_value), e.value) << e.name;
    EXPECT_EQ(int16_t(t[e.index].n_scnum), e.section) << e.name;
    EXPECT_EQ(int8_t(t[e.index].n_sclass), e.storageClass) << e.name;
  }
  EXPECT_EQ(uint16_t(t[4].n_type), 0x20);
  EXPECT_EQ(int8_t(t[4].n_numaux), 3);
  const aux_fcn& f = auxAs<aux_fcn>(t[5]);
  EXPECT_EQ(uint32_t(f.x_size), 4u);
  EXPECT_EQ(uint32_t(f.x_endndx), 8u);
  EXPECT_EQ(int16_t(f.x_actscnum), 1);
  // f's last line entry is the third of its section.
  EXPECT_EQ(uint32_t(f.x_lnnoptr), uint32_t(code.s_lnnoptr) + 2 * 16);
  EXPECT_EQ(uint32_t(auxAs<aux_fcn_calls>(t[6]).x_calleendx), 8u);
  EXPECT_EQ(uint32_t(auxAs<aux_fcn_calls>(t[6]).x_is_interrupt), 0u);
  EXPECT_EQ(uint32_t(auxAs<aux_fcn_calls>(t[7]).x_is_interrupt), 1u);
  EXPECT_EQ(int16_t(auxAs<aux_fcn>(t[9]).x_actscnum), 0);
  EXPECT_EQ(Coff::getName(t[11], coff.cStrTbl), ".eof");

  const std::vector<coff_lineno>& lines = coff.cLineInfo.at(".c");
  std::vector<uint32_t> addresses, functions;
  for (const coff_lineno& line : lines) {
    addresses.push_back(uint32_t(line.l_paddr));
    functions.push_back(line.l_flags == LINENO_HASFCN ? uint32_t(line.l_fcnndx) : 0xFFFFu);
  }
  EXPECT_EQ(addresses, (std::vector<uint32_t>{0x10, 0x10 + word, 0x10 + 2 * word, 0x10 + 3 * word}));
  EXPECT_EQ(functions, (std::vector<uint32_t>{0xFFFF, 4, 4, 8}));
}

INSTANTIATE_TEST_SUITE_P(Cores, ObjectBuilder,
                         ::testing::Values(std::make_pair(std::string("K14-001"), 2u),
                                           std::make_pair(std::string("K16E-172"), 1u)));

} // namespace

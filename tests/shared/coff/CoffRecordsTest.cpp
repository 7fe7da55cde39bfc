/*
 * Pins the COFF records to their on-disk bytes: a record is zeroed, a few fields are set, and its
 * memory is compared with a hex dump of the expected entry. The dumps are compared as whole
 * strings, so a record of the wrong size fails as well as a misplaced field. The second test lays
 * several auxiliary record types over one symbol slot, and the third checks which fields the
 * comparison operators look at.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "CoffFixtures.h"
#include "CoffRecords.h"

namespace {

// The length is sizeof record, so padding between fields or at the end would show up as extra
// bytes in a comparison.
template <class Record> std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Clearing the memory gives fields that a test leaves unset a known value, which the expected
// dumps rely on.
template <class Record> Record zeroed() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

TEST(CoffRecords, FieldsLieAtTheirFileOffsetsLittleEndian) {
  reloc r = zeroed<reloc>();
  r.r_vaddr = 0x01020304;
  r.r_symndx = 5;
  r.r_offset = -2;
  r.r_type = RELOCT_CONDBRA;
  EXPECT_EQ(bytesOf(r), fromHex("04 03 02 01  05 00 00 00  fe ff  14 00"));

  coff_lineno line = zeroed<coff_lineno>();
  line.l_lnno = 0x0102;
  line.l_paddr = 0xa1b2c3d4;
  line.l_flags = LINENO_HASFCN;
  line.l_fcnndx = 7;
  EXPECT_EQ(bytesOf(line), fromHex("00 00 00 00  02 01  d4 c3 b2 a1  01 00  07 00 00 00"));

  syment sym = zeroed<syment>();
  std::memcpy(sym._n_name, "abcdefgh", 8);
  sym.n_value = 0x10;
  sym.n_scnum = N_DEBUG;
  sym.n_type = 0x0020;
  sym.n_sclass = C_FILE;
  sym.n_numaux = -1;
  EXPECT_EQ(bytesOf(sym), std::string("abcdefgh") + fromHex("10 00 00 00  fe ff  20 00  67  ff"));
  // These two words share the eight name bytes: setting them replaces "abcdefgh" with four zero
  // bytes and the offset 0x11.
  sym._n_zeroes = 0;
  sym._n_offset = 0x11;
  EXPECT_EQ(bytesOf(sym).substr(0, 8), fromHex("00 00 00 00 11 00 00 00"));

  scnhdr hdr = zeroed<scnhdr>();
  hdr._s_offset = 4;
  hdr.s_size = 6;
  hdr.s_nreloc = 2;
  hdr.s_nlnno = 3;
  hdr.s_flags = STYP_ACTREC;
  EXPECT_EQ(bytesOf(hdr), fromHex("00 00 00 00 04 00 00 00  00 00 00 00  00 00 00 00  06 00 00 00"
                                  "00 00 00 00  00 00 00 00  00 00 00 00  02 00  03 00  00 00 01 00"));

  gnu_lineno gnuLine = zeroed<gnu_lineno>();
  gnuLine.l_symndx = 12;
  EXPECT_EQ(bytesOf(gnuLine), fromHex("0c 00 00 00 00 00"));
}

TEST(CoffRecords, AuxiliaryRecordsViewOneSlot) {
  syment slot = zeroed<syment>();
  aux_fcn& fcn = auxAs<aux_fcn>(slot);
  fcn.x_lnnoptr = 0x92;
  fcn.x_endndx = 4;
  fcn.x_actscnum = -3;
  EXPECT_EQ(bytesOf(slot), fromHex("00 00 00 00 00 00 00 00 92 00 00 00 04 00 00 00 fd ff"));

  // The views overlap, so the slot is cleared between them: the 4 that the function view left at
  // byte 12 would otherwise show up as x_dimen[2].
  slot = zeroed<syment>();
  aux_arr& arr = auxAs<aux_arr>(slot);
  arr.x_lnno = 1;
  arr.x_size = 2;
  arr.x_dimen[0] = 3;
  arr.x_dimen[3] = 6;
  EXPECT_EQ(bytesOf(slot), fromHex("00 00 00 00 01 00 02 00 03 00 00 00 00 00 06 00 00 00"));

  slot = zeroed<syment>();
  auxAs<aux_tag>(slot).x_size = 9;
  auxAs<aux_tag>(slot).x_endndx = 10;
  EXPECT_EQ(bytesOf(slot), fromHex("00 00 00 00 00 00 09 00 00 00 00 00 0a 00 00 00 00 00"));

  slot = zeroed<syment>();
  auxAs<aux_bobf>(slot).x_lnno = 7;
  auxAs<aux_bobf>(slot).x_endndx = 8;
  EXPECT_EQ(bytesOf(slot), fromHex("00 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00 00 00"));

  slot = zeroed<syment>();
  auxAs<aux_fcn_calls>(slot).x_calleendx = 0xFFFFFFFF;
  auxAs<aux_fcn_calls>(slot).x_is_interrupt = 2;
  EXPECT_EQ(bytesOf(slot), fromHex("ff ff ff ff 02 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(CoffRecords, ComparisonsLookAtTheirNamedFieldsOnly) {
  reloc a = zeroed<reloc>(), b = zeroed<reloc>();
  a.r_vaddr = 4;
  b.r_vaddr = 4;
  // The offsets 1 and -2 differ and the records still compare equal; r_type does count, as the
  // check after it shows.
  a.r_offset = 1;
  b.r_offset = -2;
  EXPECT_TRUE(a == b);
  b.r_type = RELOCT_LOW;
  EXPECT_FALSE(a == b);
  b.r_vaddr = 0x80000000; // unsigned: above every small address
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);

  coff_lineno x = zeroed<coff_lineno>(), y = zeroed<coff_lineno>();
  x.l_lnno = 3;
  y.l_lnno = 3;
  x.l_flags = LINENO_HASFCN;
  y.l_fcnndx = 9;
  EXPECT_TRUE(x == y);
  // Flags and function index differed above without effect; now the address alone separates two
  // entries of the same line number.
  y.l_paddr = 1;
  EXPECT_FALSE(x == y);
  y.l_lnno = 0xFFFF;
  EXPECT_TRUE(x < y);
}

} // namespace

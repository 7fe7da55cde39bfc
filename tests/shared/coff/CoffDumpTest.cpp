/*
 * Reads the worked example into a Coff, adds one record by hand and compares everything print()
 * writes with a golden string. Any change to a label, number base, blank line or the order of the
 * parts therefore fails the test. The record is added in memory after reading, so the header
 * fields in the dump still describe the five slots of the file.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <sstream>

#include "Coff.h"
#include "CoffFixtures.h"

namespace {

// The dumps are trace output: one golden dump pins their layout.
TEST(CoffDump, GoldenDumpOfTheWorkedExample) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The time zone has to be set before printing: the golden text shows time stamp 1000000000 as
  // 01:46:40, which is its UTC time.
  ReadResult read = readImage(workedExampleBytes());
  // This must be an ASSERT, since the next line dereferences the pointer and the test has to stop
  // if reading gave no object.
  ASSERT_TRUE(read.coff);
  Coff& coff = *read.coff;
  // A call through a pointer, to show the two-line record.
  syment call;
  // Clearing the whole record gives the fields not set below a known value; the x_is_interrupt=0
  // in the dump comes from here.
  std::memset(&call, 0, sizeof call);
  // All bits set shows that the index is printed as unsigned decimal, 4294967295, and not as -1.
  auxAs<aux_fcn_calls>(call).x_calleendx = 0xFFFFFFFF;
  // The symbol table and the list of auxiliary kinds run in parallel, one element for each slot,
  // so both must grow together. The new record becomes slot 5, and its kind makes it appear as
  // "Aux Calls" although buf before it announces no auxiliary entries.
  coff.cSymTbl.push_back(call);
  coff.cAuxType.push_back(AUX_FCN_CALLS);

  std::ostringstream dump;
  coff.print(dump);
  // File offsets appear in hex, so 0xc2 is the symbol table at 194 and 0x74 the contents at 116,
  // while both magic numbers are decimal: 4660 is 0x1234. Raw data is grouped by four bytes. The
  // .udata section has file pointer 0 but still shows ten zero bytes, as many as its s_size. It
  // has no relocation or line block because it has no such entries.
  EXPECT_EQ(dump.str(), "CoffFile: \n"
                        "\n"
                        "File Header: \n"
                        "f_magic=4660\n"
                        "f_nscns=2\n"
                        "f_timdat=1000000000 (Sun Sep  9 01:46:40 2001) \n"
                        "f_symptr=0x000000c2\n"
                        "f_nsyms=5\n"
                        "f_opthdr=16\n"
                        "f_flags=0x0000\n"
                        "\n"
                        "Optional Header: \n"
                        "magic=22136\n"
                        "vstamp=1\n"
                        "proc_type=0x00000107\n"
                        "rom_width_bits=14\n"
                        "ram_width_bits=8\n"
                        "\n"
                        "Section Header: \n"
                        "_s_name=.text\n"
                        "s_paddr=0x00000000\n"
                        "s_vaddr=0x00000000\n"
                        "s_size=0x00000006\n"
                        "s_scnptr=0x00000074\n"
                        "s_relptr=0x0000007a\n"
                        "s_lnnoptr=0x00000092\n"
                        "s_nreloc=2\n"
                        "s_nlnno=3\n"
                        "s_flags=0x00000020\n"
                        "\n"
                        "Line Number: l_srcndx=0, l_lnno=10, l_paddr=0x00000000, l_flags=0x0001, l_fcnndx=2\n"
                        "Line Number: l_srcndx=0, l_lnno=11, l_paddr=0x00000002, l_flags=0x0001, l_fcnndx=2\n"
                        "Line Number: l_srcndx=0, l_lnno=12, l_paddr=0x00000004, l_flags=0x0001, l_fcnndx=2\n"
                        "\n"
                        "Relocation: r_vaddr=0x00000000, r_symndx=2, r_offset=0, r_type=1\n"
                        "Relocation: r_vaddr=0x00000002, r_symndx=4, r_offset=-2, r_type=10\n"
                        "\n"
                        "Raw Data: \n"
                        "01020304 0506\n"
                        "\n"
                        "\n"
                        "Section Header: \n"
                        "_s_name=.udata\n"
                        "s_paddr=0x00000020\n"
                        "s_vaddr=0x00000000\n"
                        "s_size=0x0000000a\n"
                        "s_scnptr=0x00000000\n"
                        "s_relptr=0x00000000\n"
                        "s_lnnoptr=0x00000000\n"
                        "s_nreloc=0\n"
                        "s_nlnno=0\n"
                        "s_flags=0x00000080\n"
                        "\n"
                        "Raw Data: \n"
                        "00000000 00000000 0000\n"
                        "\n"
                        "\n"
                        "Symbol Table: \n"
                        "Index[0]= Symbol: _n_name=.file, n_value=0x00000000, n_scnum=-2, n_type=0x0000, "
                        "n_sclass=103, n_numaux=1\n"
                        "Index[1]= Aux File: x_offset=4, x_incline=0\n"
                        "Index[2]= Symbol: _n_name=main, n_value=0x00000000, n_scnum=1, n_type=0x0020, "
                        "n_sclass=2, n_numaux=1\n"
                        "Index[3]= Aux Fcn: x_tagndx=0 (unused?), x_size=6 (unused?), x_lnnoptr=0x00000092, "
                        "x_endndx=4, x_actscnum=0\n"
                        "Index[4]= Symbol: _n_name=buf, n_value=0x00000000, n_scnum=2, n_type=0x0000, "
                        "n_sclass=2, n_numaux=0\n"
                        "Index[5]= Aux Calls: x_calleendx=4294967295\n"
                        "x_is_interrupt=0\n"
                        "\n"
                        "String Table: \n"
                        "Offset[4]= prog1.asm\n"
                        "\n");
}

} // namespace

/*
 * Tests the predicates that classify COFF records by their type, storage class, name and flag
 * bits. hasAux gets a table of symbols, each built by a small helper, and must return the kind of
 * the first rule that matches; the other tests probe single predicates at the edges of their bit
 * fields. In n_type the low four bits hold the basic type and each following pair of bits one
 * derived level: 1 for pointer, 2 for function, 3 for array.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "RecordPredicates.h"

namespace {

syment symbol(const char* name, uint16_t type, int8_t sclass, int8_t numaux, int16_t scnum = 0) {
  syment sym;
  std::memset(&sym, 0, sizeof sym);
  // Short names are padded with zeros; a name of eight characters fills the field and has no
  // terminating NUL.
  std::strncpy(sym._n_name, name, sizeof sym._n_name);
  sym.n_type = type;
  sym.n_sclass = sclass;
  sym.n_numaux = numaux;
  sym.n_scnum = scnum;
  return sym;
}

// The same symbol with its name in the string table: four zero bytes, an offset.
syment inStringTable(syment sym) {
  // The first word of the name becomes zero, so the characters are gone from the entry and tests
  // on the name can no longer match.
  sym._n_zeroes = 0;
  sym._n_offset = 4;
  return sym;
}

struct AuxCase {
  const char* what;
  syment sym;
  int kind;
};

TEST(RecordPredicates, HasAuxTakesTheFirstTestThatHolds) {
  // Rows that satisfy several rules fix their order. 0x00E0 has function at level 0 and array at
  // level 1, and array wins; a function type named .bf is a function, because the type is looked
  // at before the name.
  const AuxCase cases[] = {
      {"no aux entries, even for .file", symbol(".file", 0, C_FILE, 0), AUX_NONE},
      {"C_FILE whatever its type", symbol("x", 0x0020, C_FILE, 1), AUX_FILE},
      {"C_EOS before a structure type", symbol("x", T_STRUCT, C_EOS, 1), AUX_EOS},
      {"array beats function", symbol("f", 0x00E0, C_EXT, 1), AUX_ARR},
      {"array at level 3 only", symbol("a", 0x0C00, C_EXT, 1), AUX_ARR},
      {"function named .bf", symbol(".bf", 0x0020, C_FCN, 1), AUX_FCN},
      {".bf", symbol(".bf", 0, C_FCN, 1), AUX_BOBF},
      {".ef", symbol(".ef", 0, C_FCN, 1), AUX_EOBF},
      {".bb", symbol(".bb", 0, C_BLOCK, 1), AUX_BOBF},
      {".eb", symbol(".eb", 0, C_BLOCK, 1), AUX_EOBF},
      {"name differs in case", symbol(".BF", 0, C_FCN, 1), AUX_NONE},
      {"name with a fourth character", symbol(".bfx", 0, C_FCN, 1), AUX_NONE},
      {".bf kept in the string table", inStringTable(symbol(".bf", 0, C_FCN, 1)), AUX_NONE},
      {"structure tag", symbol("s", T_STRUCT, C_STRTAG, 1), AUX_TAG},
      {"union tag", symbol("u", T_UNION, C_UNTAG, 1), AUX_TAG},
      {"enumeration tag", symbol("e", T_ENUM, C_ENTAG, 1), AUX_TAG},
      {"structure variable, level 0 pointer", symbol("v", 0x0018, C_EXT, 1), AUX_VAR},
      {"union variable", symbol("v", T_UNION, C_STAT, 1), AUX_VAR},
      {"C_STAT named with a dot", symbol(".text", 0, C_STAT, 1), AUX_SCN},
      {"C_STAT with its name in the string table", inStringTable(symbol(".text", 0, C_STAT, 1)), AUX_NONE},
      {"C_SECTION whatever its name", inStringTable(symbol("sect", 0, C_SECTION, 1)), AUX_SCN},
      {"plain external", symbol("x", 0, C_EXT, 1), AUX_NONE},
      {"negative count still classified", symbol("f", 0x0020, C_EXT, -1), AUX_FCN},
  };
  for (const AuxCase& c : cases)
    EXPECT_EQ(hasAux(c.sym), c.kind) << c.what;
}

TEST(RecordPredicates, SymbolTests) {
  // Only level 0 decides whether a symbol is a function: 0x00E0 has 2 there, while 0x0080 has its
  // 2 at level 1. An array counts at any level up to the top pair, where 0xC000 holds 3 and 0x8000
  // holds 2.
  EXPECT_TRUE(isFcn(symbol("f", 0x00E0, C_EXT, 0)));
  EXPECT_FALSE(isFcn(symbol("f", 0x0080, C_EXT, 0))); // function only at level 1
  EXPECT_TRUE(isAry(symbol("a", 0xC000, C_EXT, 0)));  // level 5
  EXPECT_FALSE(isAry(symbol("a", 0x8000, C_EXT, 0)));
  EXPECT_TRUE(isVar(symbol("v", 0x00F8, C_EXT, 0))); // derived levels do not matter
  EXPECT_FALSE(isTag(symbol("s", T_STRUCT, C_EXT, 0)));

  // Zero and negative section numbers stand for no real section, so even an external symbol is not
  // relocatable there. In section 1 the storage class decides.
  for (int16_t scnum : {0, -1, -2})
    EXPECT_FALSE(isRelocatable(symbol("x", 0, C_EXT, 0, scnum))) << scnum;
  for (int8_t sclass : {C_EXT, C_STAT, C_LABEL, C_BLOCK, C_FCN})
    EXPECT_TRUE(isRelocatable(symbol("x", 0, sclass, 0, 1))) << int(sclass);
  for (int8_t sclass : {C_FILE, C_EOS, C_SECTION, C_STRTAG, C_UNTAG, C_ENTAG})
    EXPECT_FALSE(isRelocatable(symbol("x", 0, sclass, 0, 1))) << int(sclass);
}

TEST(RecordPredicates, FlagTests) {
  filehdr hdr;
  std::memset(&hdr, 0, sizeof hdr);
  hdr.f_flags = 0x0086;
  EXPECT_TRUE(hasRelocation(hdr));
  EXPECT_TRUE(isExecutable(hdr));
  EXPECT_FALSE(hasLineNumbers(hdr));
  EXPECT_FALSE(hasLocalSymbols(hdr));
  // Bit 0x0001 says that relocations are absent, so hasRelocation turns false when it is set.
  hdr.f_flags = 0x0009;
  EXPECT_FALSE(hasRelocation(hdr));
  EXPECT_TRUE(hasLocalSymbols(hdr)); // 0x0008 is not F_LSYMS

  coff_lineno line;
  std::memset(&line, 0, sizeof line);
  // 0x0003 carries another bit beside LINENO_HASFCN, so the predicate has to mask the flag and not
  // compare the whole field.
  line.l_flags = 0x0003;
  EXPECT_TRUE(hasFcnIndex(line));
  line.l_flags = 0x0002;
  EXPECT_FALSE(hasFcnIndex(line));

  scnhdr scn;
  std::memset(&scn, 0, sizeof scn);
  // 0x20 and 0x80 are both set, so the section is text and bss at once: the predicates test their
  // bits independently and do not exclude each other.
  scn.s_flags = 0x000A0;
  EXPECT_TRUE(isTextScn(scn));
  EXPECT_TRUE(isBssScn(scn));
  EXPECT_FALSE(isDataScn(scn));
  EXPECT_FALSE(isRomDataScn(scn));
  EXPECT_FALSE(isActRecScn(scn));
  scn.s_flags = STYP_ACTREC | STYP_ROMDATA | STYP_DATA;
  EXPECT_TRUE(isActRecScn(scn));
  EXPECT_TRUE(isRomDataScn(scn));
  EXPECT_TRUE(isDataScn(scn));
}

} // namespace

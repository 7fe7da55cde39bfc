/*
 * Pins down how Coff decodes and rebuilds the s_flags word of a section header, and how it tells
 * external definitions from references. The section tests build headers with withFlags, which
 * zeroes the other fields, and compare the answers with a table. The last test reuses one symbol
 * record and changes only its section number and storage class between checks.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "Coff.h"

namespace {

scnhdr withFlags(uint32_t flags) {
  scnhdr hdr;
  std::memset(&hdr, 0, sizeof hdr);
  hdr.s_flags = flags;
  return hdr;
}

// When several kind bits are set, one wins: 0x000A0 holds 0x20 and 0x80 and reads as code, 0x00140
// holds 0x40 and 0x100 and reads as idata. The attribute bits 0x01000 to 0x08000 name no kind, so
// alone they give unknown.
TEST(SectionFlags, KindBitsAreRankedAndAttributesStandAlone) {
  const struct {
    uint32_t flags;
    Coff::ScnType type;
  } cases[] = {
      {0x000A0, Coff::code},    {STYP_BSS | STYP_ACTREC, Coff::udata},
      {0x00140, Coff::idata},   {STYP_ROMDATA, Coff::romdata},
      {STYP_ACTREC, Coff::actrec}, {0x01000, Coff::unknown},
      {0x0F000, Coff::unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Coff::getScnType(withFlags(c.flags)), c.type) << std::hex << c.flags;

  scnhdr all = withFlags(0x0F000);
  EXPECT_TRUE(Coff::isAbs(all) && Coff::isShared(all) && Coff::isOverlay(all) && Coff::isAccess(all));
  scnhdr abs = withFlags(0x01000);
  EXPECT_TRUE(Coff::isAbs(abs));
  EXPECT_FALSE(Coff::isShared(abs) || Coff::isOverlay(abs) || Coff::isAccess(abs));
}

TEST(SectionFlags, SetScnFlagsRebuildsTheWholeWord) {
  const struct {
    Coff::ScnType type;
    bool absolute, shared, access;
    uint32_t flags;
  } cases[] = {
      {Coff::romdata, false, false, false, 0x00100}, {Coff::udata, true, true, true, 0x0B080},
      {Coff::actrec, false, false, false, 0x10000},  {Coff::unknown, true, false, false, 0x01000},
      {Coff::code, false, false, true, 0x08020},     {Coff::idata, false, true, false, 0x02040},
  };
  for (const auto& c : cases) {
    // Starting from all ones exposes any old bit that survives. For udata with all three
    // attributes the result must be 0x80 + 0x1000 + 0x2000 + 0x8000 = 0x0B080.
    scnhdr hdr = withFlags(0xFFFFFFFF);
    Coff::setScnFlags(hdr, c.type, c.absolute, c.shared, c.access);
    EXPECT_EQ(uint32_t(hdr.s_flags), c.flags) << c.type;
    EXPECT_EQ(uint32_t(hdr.s_paddr), 0u); // only the flags change
  }

  // Written back from what it reads, overlay code loses its overlay bit.
  scnhdr overlay = withFlags(0x04020);
  Coff::setScnFlags(overlay, Coff::getScnType(overlay), Coff::isAbs(overlay), Coff::isShared(overlay),
                    Coff::isAccess(overlay));
  EXPECT_EQ(uint32_t(overlay.s_flags), STYP_TEXT);
}

TEST(SectionFlags, ExternalDefinitionsAndReferences) {
  syment sym;
  std::memset(&sym, 0, sizeof sym);
  sym.n_sclass = C_EXT;
  const struct {
    int16_t scnum;
    bool definition, reference;
  } cases[] = {{1, true, false}, {0, false, true}, {-1, false, false}, {-2, false, false}};
  // A positive section number defines, 0 refers, and the negative special numbers do neither.
  for (const auto& c : cases) {
    sym.n_scnum = c.scnum;
    EXPECT_EQ(Coff::isExtDefinition(sym), c.definition) << c.scnum;
    EXPECT_EQ(Coff::isExtReference(sym), c.reference) << c.scnum;
  }
  sym.n_sclass = C_STAT;
  for (int16_t scnum : {1, 0}) {
    sym.n_scnum = scnum;
    EXPECT_FALSE(Coff::isExtDefinition(sym) || Coff::isExtReference(sym));
  }
}

} // namespace

/*
 * Classifies single COFF records by their storage class, type bits and flag bits, keeping no state
 * between calls. The symbol tests come together in hasAux(), which tries them in a fixed order to
 * settle which layout a symbol's first auxiliary entry has. The tests on file headers, line
 * entries and section headers stand alone, each reading one flag bit.
 */
#include "RecordPredicates.h"

#include <cstring>

namespace {

const int kDerivedLevels = 6;

// Each level is two bits wide and sits above the four-bit base type, so n_type 0x34 gives (0x34 >>
// 4) & 3 = 3 at level 0; level 5 reaches the top bits, 14 and 15.
uint16_t derivedType(const syment& sym, int level) {
  return static_cast<uint16_t>((sym.n_type >> (4 + 2 * level)) & 0x3);
}

// Only an inline name can match: a name kept in the string table starts with
// four zero bytes and so reads as empty here.
bool inlineNameIs(const syment& sym, const char* name) {
  // The bound is needed because a name that fills the whole field has no terminating NUL.
  return std::strncmp(sym._n_name, name, sizeof sym._n_name) == 0;
}

} // namespace

bool isAry(const syment& sym) {
  for (int level = 0; level < kDerivedLevels; ++level)
    if (derivedType(sym, level) == DT_ARY)
      return true;
  return false;
}

bool isFcn(const syment& sym) { return derivedType(sym, 0) == DT_FCN; }

bool isTag(const syment& sym) {
  return sym.n_sclass == C_STRTAG || sym.n_sclass == C_UNTAG || sym.n_sclass == C_ENTAG;
}

bool isVar(const syment& sym) {
  uint16_t base = sym.n_type & 0x000F;
  return base == T_STRUCT || base == T_UNION || base == T_ENUM;
}

bool isScn(const syment& sym) {
  return sym.n_sclass == C_SECTION || (sym.n_sclass == C_STAT && sym._n_name[0] == '.');
}

bool isRelocatable(const syment& sym) {
  // Undefined, absolute and debugging symbols have section numbers of zero or below and belong to
  // no section that could move.
  if (sym.n_scnum <= 0)
    return false;
  switch (sym.n_sclass) {
  case C_EXT:
  case C_STAT:
  case C_LABEL:
  case C_BLOCK:
  case C_FCN:
    return true;
  default:
    return false;
  }
}

// The first match wins, so the order of the tests is part of the result: an array of structures
// satisfies both isAry() and isVar() and must come out as AUX_ARR, and a function returning a
// structure as AUX_FCN.
int hasAux(const syment& sym) {
  if (sym.n_numaux == 0)
    return AUX_NONE;
  if (sym.n_sclass == C_FILE)
    return AUX_FILE;
  if (sym.n_sclass == C_EOS)
    return AUX_EOS;
  if (isAry(sym))
    return AUX_ARR;
  if (isFcn(sym))
    return AUX_FCN;
  if (inlineNameIs(sym, ".bf"))
    return AUX_BOBF;
  if (inlineNameIs(sym, ".ef"))
    return AUX_EOBF;
  if (inlineNameIs(sym, ".bb"))
    return AUX_BOBF;
  if (inlineNameIs(sym, ".eb"))
    return AUX_EOBF;
  if (isTag(sym))
    return AUX_TAG;
  if (isVar(sym))
    return AUX_VAR;
  if (isScn(sym))
    return AUX_SCN;
  return AUX_NONE;
}

// The flag bit says that relocations were stripped, so a clear bit means they are there;
// hasLineNumbers() and hasLocalSymbols() are inverted the same way, unlike isExecutable().
bool hasRelocation(const filehdr& hdr) { return (hdr.f_flags & F_RELFLG) == 0; }
bool isExecutable(const filehdr& hdr) { return (hdr.f_flags & F_EXEC) != 0; }
bool hasLineNumbers(const filehdr& hdr) { return (hdr.f_flags & F_LNNO) == 0; }
bool hasLocalSymbols(const filehdr& hdr) { return (hdr.f_flags & F_LSYMS) == 0; }

bool hasFcnIndex(const coff_lineno& line) { return (line.l_flags & LINENO_HASFCN) != 0; }

bool isTextScn(const scnhdr& hdr) { return (hdr.s_flags & STYP_TEXT) != 0; }
bool isDataScn(const scnhdr& hdr) { return (hdr.s_flags & STYP_DATA) != 0; }
bool isBssScn(const scnhdr& hdr) { return (hdr.s_flags & STYP_BSS) != 0; }
bool isRomDataScn(const scnhdr& hdr) { return (hdr.s_flags & STYP_ROMDATA) != 0; }
bool isActRecScn(const scnhdr& hdr) { return (hdr.s_flags & STYP_ACTREC) != 0; }

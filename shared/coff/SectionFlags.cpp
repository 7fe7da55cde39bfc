/*
 * Translates between the flag word of a section header and the section kind with its attributes,
 * and tells external definitions from external references. getScnType() reads a kind out of the
 * word, and setScnFlags() builds a word from a kind and three attributes.
 */
#include "Coff.h"

// The kind bits are ranked, so a header with several of them has one kind.
Coff::ScnType Coff::getScnType(const scnhdr& hdr) {
  // Text is tested first, so a header with both STYP_TEXT and STYP_DATA counts as code.
  if (hdr.s_flags & STYP_TEXT)
    return code;
  if (hdr.s_flags & STYP_DATA)
    return idata;
  if (hdr.s_flags & STYP_BSS)
    return udata;
  if (hdr.s_flags & STYP_ROMDATA)
    return romdata;
  if (hdr.s_flags & STYP_ACTREC)
    return actrec;
  return unknown;
}

bool Coff::isAbs(const scnhdr& hdr) { return (hdr.s_flags & STYP_ABSOLUTE) != 0; }
bool Coff::isShared(const scnhdr& hdr) { return (hdr.s_flags & STYP_SHARED) != 0; }
bool Coff::isOverlay(const scnhdr& hdr) { return (hdr.s_flags & STYP_OVERLAY) != 0; }
bool Coff::isAccess(const scnhdr& hdr) { return (hdr.s_flags & STYP_ACCESS) != 0; }

// The overlay attribute is never written: no output section carries it.
void Coff::setScnFlags(scnhdr& hdr, ScnType type, bool absolute, bool shared, bool access) {
  uint32_t flags = 0;
  if (absolute)
    flags |= STYP_ABSOLUTE;
  if (shared)
    flags |= STYP_SHARED;
  if (access)
    flags |= STYP_ACCESS;
  switch (type) {
  case code:
    flags |= STYP_TEXT;
    break;
  case idata:
    flags |= STYP_DATA;
    break;
  case udata:
    flags |= STYP_BSS;
    break;
  case romdata:
    flags |= STYP_ROMDATA;
    break;
  case actrec:
    flags |= STYP_ACTREC;
    break;
  // An unknown kind adds no kind bit, so getScnType() reads it back as unknown.
  default:
    break;
  }
  // The whole word is replaced; bits set in the header before the call do not survive.
  hdr.s_flags = flags;
}

// An external symbol with a negative section number is neither a definition nor a reference here.
bool Coff::isExtDefinition(const syment& sym) { return sym.n_sclass == C_EXT && sym.n_scnum > 0; }

bool Coff::isExtReference(const syment& sym) { return sym.n_sclass == C_EXT && sym.n_scnum == N_UNDEF; }

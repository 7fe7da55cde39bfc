#ifndef OSTREL_COFF_RECORDPREDICATES_H
#define OSTREL_COFF_RECORDPREDICATES_H

#include "CoffRecords.h"

// Pure tests on one record each; they read nothing but the record given.

bool isAry(const syment& sym); // any of the six derived-type levels is DT_ARY
bool isFcn(const syment& sym); // derived-type level 0 is DT_FCN
bool isTag(const syment& sym);
bool isVar(const syment& sym); // structure, union or enumeration base type
bool isScn(const syment& sym); // C_SECTION, or C_STAT with an inline name starting with '.'
bool isRelocatable(const syment& sym);
// The AuxType of the symbol's first auxiliary entry (AUX_NONE to AUX_VAR).
int hasAux(const syment& sym);

bool hasRelocation(const filehdr& hdr);
bool isExecutable(const filehdr& hdr);
bool hasLineNumbers(const filehdr& hdr);
bool hasLocalSymbols(const filehdr& hdr);

bool hasFcnIndex(const coff_lineno& line);

bool isTextScn(const scnhdr& hdr);
bool isDataScn(const scnhdr& hdr);
bool isBssScn(const scnhdr& hdr);
bool isRomDataScn(const scnhdr& hdr);
bool isActRecScn(const scnhdr& hdr);

#endif

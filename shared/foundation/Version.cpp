/*
 * Returns string literals, which last for the whole run, so a caller may keep the pointers and
 * must not free them. The texts carry no line end; bannerOf() adds one after the identification
 * and one after the notice.
 */
#include "Version.h"

const char* Version::linker() { return "OSTREL 3.10, Linker"; }
const char* Version::librarian() { return "VANDRY 3.10, Librarian"; }
const char* Version::coff2cod() { return "QUELM 3.10, COFF to COD File Converter"; }
const char* Version::coff2cod_short() { return "QUELM 3.10"; }
const char* Version::coff2hex() { return "BRASK 3.10, COFF to HEX File Converter"; }
const char* Version::coffdump() { return "DOVRIN 3.10, COFF Dump Utility"; }
const char* Version::coddump() { return "TULVIN 3.10, COD Dump Utility"; }
const char* Version::disasm() { return "CARSK 3.10, COFF Disassembler"; }
// Fits the 63-byte notice field of the COD directory.
const char* Version::notice() { return "Free software toolchain; provided as is, without warranty."; }

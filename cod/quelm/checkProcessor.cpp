#include <sstream>

#include "Coff2Cod.h"
#include "Error.h"

namespace {

bool fail(const Coff& coff, const std::string& tail) {
  Error::report(Error::error, "Coff2Cod::checkProcessor()", "Coff file '" + coff.cFileName + "' " + tail, false);
  return false;
}

} // namespace

// Every later step needs the processor: its name for the directory, its
// program-memory width for the byte addresses, its instruction set for the
// listing. Nothing may go on with a processor made up for a file that names
// none the table knows.
bool Coff2Cod::checkProcessor(Coff& coff) {
  if (coff.cFileHdr.f_opthdr != OPTHDR_SIZE)
    return fail(coff, "has no optional file header, so its processor is not known.");
  PcdProcType code = static_cast<PcdProcType>(coff.cOptHdr.proc_type & 0xFFFF);
  if (!isPcdProcTypeSupported(code)) {
    std::ostringstream tail;
    tail << "is for an unknown processor (code 0x" << std::hex << code << ").";
    return fail(coff, tail.str());
  }
  uint32_t width = coff.cOptHdr.rom_width_bits;
  if (width != 8 && width != 12 && width != 14 && width != 16) {
    std::ostringstream tail;
    tail << "has a program memory width of " << width << " bits; only 8, 12, 14 and 16 are known.";
    return fail(coff, tail.str());
  }
  cProcType = convertPcdProcType(code);
  cInstSet = getInstSet(cProcType);
  cBytesPerWord = (getRomWidth(cProcType) + 7u) / 8u;
  return true;
}

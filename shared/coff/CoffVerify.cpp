#include <sstream>

#include "Coff.h"
#include "Error.h"
#include "Invariant.h"

// Every check reads the object only; a fault is reported where it is found and
// the checks go on, so one run names every fault.
namespace {

class Verifier {
public:
  explicit Verifier(const Coff& coff)
      : cCoff(coff), cLastIndex(static_cast<uint32_t>(coff.cSymTbl.size()) - 1) {}

  bool run() {
    checkSymbolSections();
    checkSymbolNames();
    checkSectionNames();
    checkRelocations();
    checkAuxIndexes();
    checkLineEntries();
    checkSectionCount();
    return cPassed;
  }

private:
  std::ostringstream& begin() {
    cMessage.str(std::string());
    cMessage << "Coff file '" << cCoff.cFileName << "'";
    return cMessage;
  }

  void report() {
    Error::report(Error::error, "Coff::verify()", cMessage, false);
    cPassed = false;
  }

  // Without symbols the limit wraps to 0xFFFFFFFF, so no index is faulted; the
  // relocations of such an object have a message of their own.
  bool validIndex(uint32_t index) const { return index <= cLastIndex; }

  bool isPrimary(std::size_t i) const { return cCoff.cAuxType[i] == AUX_NONE; }

  void checkSymbolSections() {
    for (std::size_t i = 0; i < cCoff.cSymTbl.size(); ++i) {
      if (!isPrimary(i))
        continue;
      int16_t scnum = cCoff.cSymTbl[i].n_scnum;
      if (scnum == N_UNDEF || scnum == N_ABS || scnum == N_DEBUG || cCoff.cScnNum.count(scnum) != 0)
        continue;
      begin() << " symbol[" << i << "] has an invalid n_scnum.";
      report();
    }
  }

  bool nameOffsetKnown(uint32_t offset) const {
    return offset <= 0x7FFFFFFFu && cCoff.cStrTbl.count(static_cast<int>(offset)) != 0;
  }

  void checkSymbolNames() {
    for (std::size_t i = 0; i < cCoff.cSymTbl.size(); ++i) {
      const syment& sym = cCoff.cSymTbl[i];
      if (!isPrimary(i) || !Coff::needsString(sym) || nameOffsetKnown(sym._n_offset))
        continue;
      begin() << " symbol[" << i << "] has an invalid n_offset.";
      report();
    }
  }

  // The position counts headers in name order; it is not the section number.
  void checkSectionNames() {
    std::size_t position = 0;
    for (const auto& entry : cCoff.cScnHdr) {
      const scnhdr& hdr = entry.second;
      if (Coff::needsString(hdr) && !nameOffsetKnown(hdr._s_offset)) {
        begin() << " section[" << position << "] has an invalid s_offset.";
        report();
      }
      ++position;
    }
  }

  void checkRelocations() {
    for (const auto& entry : cCoff.cRelocs) {
      if (cCoff.cSymTbl.empty() && !entry.second.empty()) {
        begin() << " has relocation entries but an empty symbol table.";
        report();
      }
      std::size_t k = 0;
      for (const reloc& r : entry.second) {
        if (!validIndex(r.r_symndx)) {
          begin() << ", section '" << entry.first << "' reloc[" << k << "] has an invalid r_symndx.";
          report();
        }
        ++k;
      }
    }
  }

  bool auxIndexesValid(const syment& slot, int kind) const {
    switch (kind) {
    case AUX_TAG:
      return validIndex(auxAs<aux_tag>(slot).x_endndx);
    case AUX_EOS:
      return validIndex(auxAs<aux_eos>(slot).x_tagndx);
    case AUX_FCN:
      return validIndex(auxAs<aux_fcn>(slot).x_tagndx) && validIndex(auxAs<aux_fcn>(slot).x_endndx);
    case AUX_ARR:
      return validIndex(auxAs<aux_arr>(slot).x_tagndx);
    case AUX_BOBF:
      return validIndex(auxAs<aux_bobf>(slot).x_endndx);
    case AUX_VAR:
      return validIndex(auxAs<aux_var>(slot).x_tagndx);
    case AUX_FCN_CALLS: {
      // All ones records a call through a pointer.
      uint32_t callee = auxAs<aux_fcn_calls>(slot).x_calleendx;
      return callee == 0xFFFFFFFFu || validIndex(callee);
    }
    default:
      return true;
    }
  }

  void checkAuxIndexes() {
    for (std::size_t i = 0; i < cCoff.cSymTbl.size(); ++i) {
      if (auxIndexesValid(cCoff.cSymTbl[i], cCoff.cAuxType[i]))
        continue;
      begin() << " symbol[" << i << "] has an invalid index.";
      report();
    }
  }

  // l_fcnndx is tested whether LINENO_HASFCN is set or not.
  void checkLineEntries() {
    for (const auto& entry : cCoff.cLineInfo) {
      std::size_t k = 0;
      for (const coff_lineno& line : entry.second) {
        if (!validIndex(line.l_srcndx)) {
          begin() << ", section '" << entry.first << "' line[" << k << "] has an invalid l_srcndx.";
          report();
        }
        if (!validIndex(line.l_fcnndx)) {
          begin() << ", section '" << entry.first << "' line[" << k << "] has an invalid l_fcnndx.";
          report();
        }
        ++k;
      }
    }
  }

  // Two sections of one name share a header, which this is the place to catch.
  void checkSectionCount() {
    if (cCoff.cScnHdr.size() == cCoff.cScnNum.size())
      return;
    begin() << ", cScnHdr.size() != cScnNum.size() . ";
    report();
  }

  const Coff& cCoff;
  uint32_t cLastIndex;
  std::ostringstream cMessage;
  bool cPassed = true;
};

} // namespace

bool Coff::verify() const {
  INVARIANT(cAuxType.size() == cSymTbl.size());
  return Verifier(*this).run();
}

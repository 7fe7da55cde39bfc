// Relocations of the Core16E instruction set: always a field of one word,
// never a word built whole. Program memory counts bytes: a call or goto
// target must be even, and a relative branch holds its distance in words.
// The section-size and section-end types take their value from the merged
// size of the section that a section symbol (".name") names.
#include "BitFieldPatcher.h"
#include "Debug.h"
#include "Linker.h"

namespace {

std::string notWordAligned(const std::string& name, const char* canNot) {
  return "Symbol '" + name + "' is not word-aligned.\nIt " + canNot +
         " be used as the target of a call or goto instruction.";
}

std::string outOfBranchRange(const std::string& name) {
  return "Symbol '" + name + "' out of range of relative branch instruction.";
}

// The registers that MOVFF must not write, by the 12 bits of the
// destination field: the top of the return stack and the program counter.
const char* forbiddenDestination(uint32_t value) {
  switch (value & 0xFFF) {
  case 0xFFF:
    return "TOSU";
  case 0xFFE:
    return "TOSH";
  case 0xFFD:
    return "TOSL";
  case 0xFF9:
    return "PCL";
  default:
    return nullptr;
  }
}

bool isSectionSizeOrEnd(uint16_t type) { return type >= RELOCT_SCNSZ_LOW && type <= RELOCT_SCNEND_LFSR2; }

} // namespace

bool Linker::doPatchCore16E(uint32_t loadStart, Data& data, const reloc& r, const std::vector<syment>& symTbl,
                            const std::map<int, std::string>& strTbl, std::string& err) {
  if (!hasRelocationSymbol(r, symTbl, err))
    return false;
  const syment& sym = symTbl[r.r_symndx];
  std::string name = Coff::getName(sym, strTbl);
  const bool isSection = !name.empty() && name[0] == '.';
  if (isSection)
    name.erase(0, 1);

  const uint32_t value = relocatedValue(r, symTbl);
  const uint32_t addend = static_cast<uint32_t>(static_cast<int32_t>(r.r_offset));
  // Distance in bytes from the instruction after the branch to the target.
  const int32_t distance = static_cast<int32_t>(value - 2 - (loadStart + r.r_vaddr));

  // A section-size or section-end value needs a section of the link behind
  // its symbol; any other symbol has no size to give.
  uint32_t size = 0;
  if (isSectionSizeOrEnd(r.r_type)) {
    if (!isSection) {
      err = "Symbol '" + name + "' is not a section, so it has no section size or end.";
      return false;
    }
    auto section = cScnSize.find(name);
    if (section == cScnSize.end()) {
      err = "Section '" + name + "' is not a section of the link, so it has no size or end.";
      return false;
    }
    size = static_cast<uint32_t>(section->second);
  }
  const uint32_t sectionEnd = size + sym.n_value + addend - 1;

  FieldPlan plan(r);
  switch (r.r_type) {
  case RELOCT_CALL:
  case RELOCT_GOTO:
    if (value & 1) {
      err = notWordAligned(name, "can not");
      return false;
    }
    plan.field(value, 1, 0, 8);
    break;
  case RELOCT_HIGH:
  case RELOCT_BANKSEL:
  case RELOCT_IBANKSEL:
  case RELOCT_MOVLB:
    plan.field(value, 8, 0, 8);
    break;
  case RELOCT_LOW:
  case RELOCT_F:
  case RELOCT_LFSR2:
    plan.field(value, 0, 0, 8);
    break;
  case RELOCT_ALL:
    plan.field(value, 0, 0, 16);
    break;
  case RELOCT_CALL2:
    plan.field(value, 9, 0, 12);
    break;
  case RELOCT_FF1:
    plan.field(value, 0, 0, 12);
    break;
  case RELOCT_FF2:
    if (const char* reg = forbiddenDestination(value)) {
      err = std::string(reg) + " cannot be used as the destination of a MOVFF instruction.";
      return false;
    }
    plan.field(value, 0, 0, 12);
    break;
  case RELOCT_LFSR1:
    plan.field(value, 8, 0, 4);
    break;
  case RELOCT_BRA:
  case RELOCT_CONDBRA: {
    const bool longBranch = r.r_type == RELOCT_BRA;
    if (distance < (longBranch ? -2048 : -256) || distance > (longBranch ? 2046 : 254)) {
      err = outOfBranchRange(name);
      return false;
    }
    if (distance & 1) {
      err = notWordAligned(name, "cannot");
      return false;
    }
    plan.field(static_cast<uint32_t>(distance), 1, 0, longBranch ? 11 : 8);
    break;
  }
  case RELOCT_UPPER:
    plan.field(value, 16, 0, 8);
    break;
  case RELOCT_ACCESS: {
    bool inAccessBank = false;
    for (const Memory& bank : cAccessBanks)
      if (bank.getPhysicalStart() <= value && value <= bank.getPhysicalEnd()) {
        inAccessBank = true;
        break;
      }
    plan.field(inAccessBank ? 0 : 1, 0, 8, 1);
    break;
  }
  case RELOCT_SCNSZ_LOW:
    plan.field(size + addend, 0, 0, 8);
    break;
  case RELOCT_SCNSZ_HIGH:
    plan.field(size + addend, 8, 0, 8);
    break;
  case RELOCT_SCNSZ_UPPER:
    plan.field(size + addend, 16, 0, 8);
    break;
  case RELOCT_SCNEND_LOW:
  case RELOCT_SCNEND_LFSR2:
    plan.field(sectionEnd, 0, 0, 8);
    break;
  case RELOCT_SCNEND_HIGH:
    plan.field(sectionEnd, 8, 0, 8);
    break;
  case RELOCT_SCNEND_UPPER:
    plan.field(sectionEnd, 16, 0, 8);
    break;
  case RELOCT_SCNEND_LFSR1:
    plan.field(sectionEnd, 8, 0, 4);
    break;
  default:
    err = kUnsupportedRelocation;
    return false;
  }

  static const Debug trace("Linker::doPatchCore16E");
  if (trace)
    tracePatch("Linker::doPatchCore16E", value, r);
  return plan.apply(data, err);
}

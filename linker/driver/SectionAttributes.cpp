/*
 * Merges the section headers of all input files into maps keyed by section name, then checks the
 * SECTION directives against the merged types. buildSectionAttribs has to run before
 * verifySectionDesc, which reads the cScnType map that it fills. Both stop at the first conflict
 * and return false with the message in err; what was merged before that stays in the maps.
 */
#include "Linker.h"

namespace {

bool fail(const std::string& message, std::string& err) {
  err = message;
  return false;
}

} // namespace

// Sections of one name in several inputs are one section of the output: the
// first input that has it gives its attributes, and every later one must
// agree. Parts of an overlay section share one stretch of memory (the largest
// decides), other parts lie end to end.
bool Linker::buildSectionAttribs(std::string& err) {
  for (const Coff* coff : cCoff) {
    for (const std::pair<const int, std::string>& number : coff->cScnNum) {
      const std::string& name = number.second;
      const scnhdr& hdr = coff->cScnHdr.at(name);
      const bool overlay = Coff::isOverlay(hdr);

      // An entry in cScnSize marks the name as seen, so the other maps are filled in this same
      // branch. Only an absolute section gets entries in cScnAbsStart and cScnAbsSize.
      if (cScnSize.count(name) == 0) {
        cScnSize[name] = hdr.s_size;
        Coff::ScnType type = Coff::getScnType(hdr);
        if (type == Coff::unknown)
          return fail("unknown section type for '" + name + "' in file '" + coff->cFileName + "'.", err);
        cScnType[name] = type;
        cScnAbs[name] = Coff::isAbs(hdr);
        cScnShare[name] = Coff::isShared(hdr);
        cScnAccess[name] = Coff::isAccess(hdr);
        if (Coff::isAbs(hdr)) {
          cScnAbsStart[name] = hdr.s_paddr;
          cScnAbsSize[name] = hdr.s_size;
        }
        cScnOverlay[name] = overlay;
        continue;
      }

      if (overlay != cScnOverlay[name])
        return fail("section overlay types for '" + name + "' do not match across input files.", err);
      // Two parts of 0x10 and 0x30 bytes give 0x40 here, but 0x30 when they are overlay parts.
      if (!overlay) {
        cScnSize[name] += hdr.s_size;
      } else {
        if (hdr.s_size > cScnSize[name])
          cScnSize[name] = hdr.s_size;
        // Must come before the address check: for a name first seen as not absolute, cScnAbsStart
        // has no entry, and indexing it would insert a start of 0.
        if (Coff::isAbs(hdr) != cScnAbs[name])
          return fail("section absolute types for '" + name + "' do not match across input files.", err);
        if (Coff::isAbs(hdr)) {
          if (hdr.s_paddr != cScnAbsStart[name])
            return fail("starting addresses for absolute overlay section '" + name +
                            "' do not match across all input files.",
                        err);
          cScnAbsSize[name] = static_cast<uint32_t>(cScnSize[name]);
        }
      }
      if (Coff::getScnType(hdr) != cScnType[name])
        return fail("section types for '" + name + "' do not match across input files.", err);
      if (Coff::isShared(hdr) != cScnShare[name])
        return fail("section share types for '" + name + "' do not match across input files.", err);
      if (Coff::isAccess(hdr) != cScnAccess[name])
        return fail("section access types for '" + name + "' do not match across input files.", err);
      // Reached only from a name's second occurrence on, so an absolute section that a single file
      // holds passes. One absolute part is enough to fail, even if the other is not.
      if (!overlay && (Coff::isAbs(hdr) || cScnAbs[name]))
        return fail("section '" + name + "' type is non-overlay and absolute but occurs in more than one input file.",
                    err);
    }
  }
  return true;
}

// A SECTION directive may bind code and ROM data to a CODEPAGE (ROM=) and
// data to a data region (RAM=), never the other way round.
bool Linker::verifySectionDesc(std::string& err) {
  for (const SectionDesc& section : cSectionDescs) {
    const std::string name = section.getName();
    std::map<std::string, Coff::ScnType>::const_iterator type = cScnType.find(name);
    // A directive for a section that no input holds is no error.
    if (type == cScnType.end())
      continue;
    const char* contents = nullptr;
    const char* attribute = nullptr;
    // contents stays null when the directive fits the type, and also for types without a rule
    // here, such as actrec; a non-null contents is what signals the conflict below.
    switch (type->second) {
    case Coff::code:
      if (!section.getRunMemory().empty())
        contents = "code", attribute = "RAM";
      break;
    case Coff::idata:
      if (!section.getLoadMemory().empty())
        contents = "initialized data", attribute = "ROM";
      break;
    case Coff::udata:
      if (!section.getLoadMemory().empty())
        contents = "uninitialized data", attribute = "ROM";
      break;
    case Coff::romdata:
      if (!section.getRunMemory().empty())
        contents = "initialized rom data", attribute = "RAM";
      break;
    default:
      break;
    }
    if (contents != nullptr)
      return fail("section '" + name + "' contains " + contents + " and can not have a '" + attribute +
                      "' memory attribute specified in the linker command file.",
                  err);
  }
  return true;
}

/*
 * Prints a SECTION directive as one line, empty region names included.
 */
#include "SectionDesc.h"

void SectionDesc::print(std::ostream& os) const {
  os << "SectionDesc:  cName=" << cName << ", cLoadMemory=" << cLoadMemory << ", cRunMemory=" << cRunMemory
     << std::endl;
}

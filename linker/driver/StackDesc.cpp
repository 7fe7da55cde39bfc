/*
 * Prints a STACK directive as one line, the size in hexadecimal.
 */
#include "StackDesc.h"

#include "StringHelpers.h"

void StackDesc::print(std::ostream& os) const {
  os << "StackDesc:  cSize=" << hexPrint(cSize, 4) << ", cRunMemory=" << cRunMemory << std::endl;
}

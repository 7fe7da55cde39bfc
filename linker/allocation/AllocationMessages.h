#ifndef OSTREL_LINKER_ALLOCATION_ALLOCATIONMESSAGES_H
#define OSTREL_LINKER_ALLOCATION_ALLOCATIONMESSAGES_H

#include <cstdint>
#include <string>

// Texts shared by the placement steps.

// "0x" and eight lower-case digits, or as many as a length beyond 32 bits needs.
std::string lengthText(uint64_t length);
// The text of a section that no region chosen by the linker can take.
std::string cannotFitMessage(const std::string& secName, uint64_t length);

#endif

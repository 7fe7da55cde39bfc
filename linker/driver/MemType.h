#ifndef OSTREL_LINKER_DRIVER_MEMTYPE_H
#define OSTREL_LINKER_DRIVER_MEMTYPE_H

// The two kinds of target memory: program memory (CODEPAGE regions) and data
// memory (DATABANK, SHAREBANK and ACCESSBANK regions).
enum MemType { rom = 0, ram = 1 };

#endif

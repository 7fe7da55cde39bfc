#ifndef OSTREL_COFF_COFFRECORDS_H
#define OSTREL_COFF_COFFRECORDS_H

// The records and constants of the object file format. Each record type is a
// packed structure whose bytes in memory are its bytes in the file, so a record
// is read and written as one block and an 18-byte symbol-table slot can be
// viewed as any auxiliary record (auxAs below).
//
// Record types may alias one another (may_alias): viewing a syment slot as an
// aux_fcn is how the format is meant to be used, and must not fall foul of the
// compiler's type-based alias analysis.
//
// A packed field may lie at any address, so it must not bind to a reference:
// copy or cast it before handing it to std::min, std::swap, EXPECT_EQ and the
// like.

#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "COFF records are mapped onto little-endian file bytes");

#define OSTREL_COFF_RECORD __attribute__((may_alias))

#pragma pack(push, 1)

struct OSTREL_COFF_RECORD filehdr {
  uint16_t f_magic;
  uint16_t f_nscns;
  uint32_t f_timdat;
  uint32_t f_symptr;
  uint32_t f_nsyms;
  uint16_t f_opthdr;
  uint16_t f_flags;
};

struct OSTREL_COFF_RECORD opthdr {
  uint16_t magic;
  uint16_t vstamp;
  uint32_t proc_type;
  uint32_t rom_width_bits;
  uint32_t ram_width_bits;
};

struct OSTREL_COFF_RECORD scnhdr {
  union {
    char _s_name[8];
    struct {
      uint32_t _s_zeroes;
      uint32_t _s_offset;
    };
  };
  uint32_t s_paddr;
  uint32_t s_vaddr;
  uint32_t s_size;
  uint32_t s_scnptr;
  uint32_t s_relptr;
  uint32_t s_lnnoptr;
  uint16_t s_nreloc;
  uint16_t s_nlnno;
  uint32_t s_flags;
};

struct OSTREL_COFF_RECORD reloc {
  uint32_t r_vaddr;
  uint32_t r_symndx;
  int16_t r_offset;
  uint16_t r_type;
};

// Read only: converted to reloc on input.
struct OSTREL_COFF_RECORD gnu_reloc {
  uint32_t r_vaddr;
  uint32_t r_symndx;
  uint16_t r_type;
};

struct OSTREL_COFF_RECORD coff_lineno {
  uint32_t l_srcndx;
  uint16_t l_lnno;
  uint32_t l_paddr;
  uint16_t l_flags;
  uint32_t l_fcnndx;
};

// Read only: converted to coff_lineno on input. A record with l_lnno 0 starts
// a function, and its first word is then the function's symbol index.
struct OSTREL_COFF_RECORD gnu_lineno {
  union {
    uint32_t l_paddr;
    uint32_t l_symndx;
  };
  uint16_t l_lnno;
};

struct OSTREL_COFF_RECORD syment {
  union {
    char _n_name[8];
    struct {
      uint32_t _n_zeroes;
      uint32_t _n_offset;
    };
  };
  uint32_t n_value;
  int16_t n_scnum;
  uint16_t n_type;
  int8_t n_sclass;
  int8_t n_numaux;
};

// Auxiliary entries: each is one 18-byte symbol-table slot. Bytes that a record
// does not name are carried unchanged from reading to writing.

struct OSTREL_COFF_RECORD aux_file {
  uint32_t x_offset;
  uint32_t x_incline;
  uint8_t x_unused[10];
};

struct OSTREL_COFF_RECORD aux_scn {
  uint32_t x_scnlen;
  uint16_t x_nreloc;
  uint16_t x_nlinno;
  uint8_t x_unused[10];
};

struct OSTREL_COFF_RECORD aux_tag {
  uint8_t x_unused1[6];
  uint16_t x_size;
  uint8_t x_unused2[4];
  uint32_t x_endndx;
  uint8_t x_unused3[2];
};

struct OSTREL_COFF_RECORD aux_eos {
  uint32_t x_tagndx;
  uint8_t x_unused1[2];
  uint16_t x_size;
  uint8_t x_unused2[10];
};

struct OSTREL_COFF_RECORD aux_fcn {
  uint32_t x_tagndx;
  uint32_t x_size;
  uint32_t x_lnnoptr;
  uint32_t x_endndx;
  int16_t x_actscnum;
};

struct OSTREL_COFF_RECORD aux_arr {
  uint32_t x_tagndx;
  uint16_t x_lnno;
  uint16_t x_size;
  uint16_t x_dimen[4];
  uint8_t x_unused[2];
};

struct OSTREL_COFF_RECORD aux_eobf {
  uint8_t x_unused1[4];
  uint16_t x_lnno;
  uint8_t x_unused2[12];
};

struct OSTREL_COFF_RECORD aux_bobf {
  uint8_t x_unused1[4];
  uint16_t x_lnno;
  uint8_t x_unused2[6];
  uint32_t x_endndx;
  uint8_t x_unused3[2];
};

struct OSTREL_COFF_RECORD aux_var {
  uint32_t x_tagndx;
  uint8_t x_unused1[2];
  uint16_t x_size;
  uint8_t x_unused2[10];
};

struct OSTREL_COFF_RECORD aux_fcn_calls {
  uint32_t x_calleendx;
  uint32_t x_is_interrupt;
  uint8_t x_unused[10];
};

#pragma pack(pop)

#undef OSTREL_COFF_RECORD

static_assert(sizeof(filehdr) == 20, "filehdr is 20 bytes");
static_assert(sizeof(opthdr) == 16, "opthdr is 16 bytes");
static_assert(sizeof(scnhdr) == 40, "scnhdr is 40 bytes");
static_assert(sizeof(reloc) == 12, "reloc is 12 bytes");
static_assert(sizeof(gnu_reloc) == 10, "gnu_reloc is 10 bytes");
static_assert(sizeof(coff_lineno) == 16, "coff_lineno is 16 bytes");
static_assert(sizeof(gnu_lineno) == 6, "gnu_lineno is 6 bytes");
static_assert(sizeof(syment) == 18, "syment is 18 bytes");
static_assert(sizeof(aux_file) == 18 && sizeof(aux_scn) == 18 && sizeof(aux_tag) == 18 &&
                  sizeof(aux_eos) == 18 && sizeof(aux_fcn) == 18 && sizeof(aux_arr) == 18 &&
                  sizeof(aux_eobf) == 18 && sizeof(aux_bobf) == 18 && sizeof(aux_var) == 18 &&
                  sizeof(aux_fcn_calls) == 18,
              "every auxiliary record fills one 18-byte symbol-table slot");

// A symbol-table slot read as the auxiliary record of its kind.
template <class Aux> Aux& auxAs(syment& slot) {
  static_assert(sizeof(Aux) == sizeof(syment), "an auxiliary record fills one slot");
  return reinterpret_cast<Aux&>(slot);
}
template <class Aux> const Aux& auxAs(const syment& slot) {
  static_assert(sizeof(Aux) == sizeof(syment), "an auxiliary record fills one slot");
  return reinterpret_cast<const Aux&>(slot);
}

// No program compares records; the operators complete the record types.
inline bool operator<(const reloc& a, const reloc& b) { return a.r_vaddr < b.r_vaddr; }
inline bool operator==(const reloc& a, const reloc& b) {
  return a.r_vaddr == b.r_vaddr && a.r_symndx == b.r_symndx && a.r_type == b.r_type;
}
inline bool operator<(const coff_lineno& a, const coff_lineno& b) { return a.l_lnno < b.l_lnno; }
inline bool operator==(const coff_lineno& a, const coff_lineno& b) {
  return a.l_srcndx == b.l_srcndx && a.l_lnno == b.l_lnno && a.l_paddr == b.l_paddr;
}

// f_magic of every image.
const uint16_t F_MAGIC = 0x1234;
// f_opthdr of the native variant; any other value marks the GNU variant.
const uint16_t OPTHDR_SIZE = 16;

// File header flags (f_flags).
const uint16_t F_RELFLG = 0x0001;
const uint16_t F_EXEC = 0x0002;
const uint16_t F_LNNO = 0x0004;
const uint16_t F_LSYMS = 0x0080;
const uint16_t F_GENERIC = 0x8000;

// Section flags (s_flags): five kinds, then four attributes.
const uint32_t STYP_TEXT = 0x00020;
const uint32_t STYP_DATA = 0x00040;
const uint32_t STYP_BSS = 0x00080;
const uint32_t STYP_ROMDATA = 0x00100;
const uint32_t STYP_ABSOLUTE = 0x01000;
const uint32_t STYP_SHARED = 0x02000;
const uint32_t STYP_OVERLAY = 0x04000;
const uint32_t STYP_ACCESS = 0x08000;
const uint32_t STYP_ACTREC = 0x10000;

// Special section numbers (n_scnum).
const int16_t N_UNDEF = 0;
const int16_t N_ABS = -1;
const int16_t N_DEBUG = -2;

// Storage classes (n_sclass).
const int8_t C_EXT = 2;
const int8_t C_STAT = 3;
const int8_t C_LABEL = 6;
const int8_t C_STRTAG = 10;
const int8_t C_UNTAG = 12;
const int8_t C_ENTAG = 15;
const int8_t C_BLOCK = 100;
const int8_t C_FCN = 101;
const int8_t C_EOS = 102;
const int8_t C_FILE = 103;
const int8_t C_SECTION = 109;

// Base types (bits 0-3 of n_type) and derived types (each 2-bit level above).
const uint16_t T_NULL = 0;
const uint16_t T_STRUCT = 8;
const uint16_t T_UNION = 9;
const uint16_t T_ENUM = 10;
const uint16_t DT_FCN = 2;
const uint16_t DT_ARY = 3;

// Line entry flags (l_flags).
const uint16_t LINENO_HASFCN = 0x0001;

// Relocation types (r_type).
enum RelocType {
  RELOCT_CALL = 1,
  RELOCT_GOTO = 2,
  RELOCT_HIGH = 3,
  RELOCT_LOW = 4,
  RELOCT_P = 5,
  RELOCT_BANKSEL = 6,
  RELOCT_PAGESEL = 7,
  RELOCT_ALL = 8,
  RELOCT_IBANKSEL = 9,
  RELOCT_F = 10,
  RELOCT_TRIS = 11,
  RELOCT_MOVLR = 12,
  RELOCT_MOVLB = 13,
  RELOCT_CALL2 = 14,
  RELOCT_FF1 = 15,
  RELOCT_FF2 = 16,
  RELOCT_LFSR1 = 17,
  RELOCT_LFSR2 = 18,
  RELOCT_BRA = 19,
  RELOCT_CONDBRA = 20,
  RELOCT_UPPER = 21,
  RELOCT_ACCESS = 22,
  RELOCT_PAGESEL_WREG = 23,
  RELOCT_PAGESEL_BITS = 24,
  RELOCT_SCNSZ_LOW = 25,
  RELOCT_SCNSZ_HIGH = 26,
  RELOCT_SCNSZ_UPPER = 27,
  RELOCT_SCNEND_LOW = 28,
  RELOCT_SCNEND_HIGH = 29,
  RELOCT_SCNEND_UPPER = 30,
  RELOCT_SCNEND_LFSR1 = 31,
  RELOCT_SCNEND_LFSR2 = 32
};

// The kind of an auxiliary entry, kept in memory beside every symbol-table
// slot (Coff::cAuxType); never written to a file.
enum AuxType {
  AUX_NONE = 0,
  AUX_FILE = 1,
  AUX_SCN = 2,
  AUX_TAG = 3,
  AUX_EOS = 4,
  AUX_FCN = 5,
  AUX_ARR = 6,
  AUX_EOBF = 7,
  AUX_BOBF = 8,
  AUX_VAR = 9,
  AUX_FCN_CALLS = 10
};

#endif

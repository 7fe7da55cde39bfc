/*
 * Writes a Coff object to a stream as labelled text, one record at a time. Coff::print drives the
 * dump: the two file-level headers, then each section in turn with its header, line entries,
 * relocations and contents, and last the symbol and string tables. The free print overloads format
 * one record each, and printSlot picks the overload for a symbol table slot from the kind kept
 * beside it in cAuxType. Header values are printed as stored and not recomputed from the
 * containers.
 */
#include "CoffDump.h"

#include <ctime>
#include <string>

#include "Coff.h"
#include "Clock.h"
#include "StringHelpers.h"

namespace {

// The field has no terminator when the name fills it, so the length is bounded by the field size
// and handed to the string explicitly. A field holding "main" and four NULs gives 4 characters;
// one with 8 characters and no NUL gives all 8.
std::string inlineName(const char (&field)[8]) {
  std::size_t length = 0;
  while (length < sizeof field && field[length] != '\0')
    ++length;
  return std::string(field, length);
}

std::string hex4(uint32_t value) { return hexPrint(value, 4); }
std::string hex2(uint32_t value) { return hexPrint(value, 2); }

// A slot is dumped as the record that its kind names.
void printSlot(const syment& slot, int kind, std::ostream& os) {
  // An auxiliary record occupies a whole symbol table slot and carries no tag of its own, so the
  // slot cannot tell what it is. The caller's kind alone decides how its bytes are read; a wrong
  // kind still prints, but with fields cut from the wrong places.
  switch (kind) {
  case AUX_FILE:
    print(auxAs<aux_file>(slot), os);
    break;
  case AUX_SCN:
    print(auxAs<aux_scn>(slot), os);
    break;
  case AUX_TAG:
    print(auxAs<aux_tag>(slot), os);
    break;
  case AUX_EOS:
    print(auxAs<aux_eos>(slot), os);
    break;
  case AUX_FCN:
    print(auxAs<aux_fcn>(slot), os);
    break;
  case AUX_ARR:
    print(auxAs<aux_arr>(slot), os);
    break;
  case AUX_EOBF:
    print(auxAs<aux_eobf>(slot), os);
    break;
  case AUX_BOBF:
    print(auxAs<aux_bobf>(slot), os);
    break;
  case AUX_VAR:
    print(auxAs<aux_var>(slot), os);
    break;
  case AUX_FCN_CALLS:
    print(auxAs<aux_fcn_calls>(slot), os);
    break;
  default:
    // A primary entry; no object of the programs holds a kind beyond these.
    print(slot, os);
    break;
  }
}

} // namespace

// The counts and the symbol table position are the header's own fields. If the containers were
// edited after the last read or layout, f_nscns and f_nsyms can differ from the numbers of
// sections and slots dumped further down.
void print(const filehdr& hdr, std::ostream& os) {
  os << "File Header: " << std::endl;
  os << "f_magic=" << hdr.f_magic << std::endl;
  os << "f_nscns=" << hdr.f_nscns << std::endl;
  os << "f_timdat=" << hdr.f_timdat << " (" << platform::ctimeText(static_cast<std::time_t>(hdr.f_timdat))
     << ") " << std::endl;
  os << "f_symptr=" << hex4(hdr.f_symptr) << std::endl;
  os << "f_nsyms=" << hdr.f_nsyms << std::endl;
  os << "f_opthdr=" << hdr.f_opthdr << std::endl;
  os << "f_flags=" << hex2(hdr.f_flags) << std::endl;
}

// Printed even when the input supplied no optional header that the reader filled; the
// constructor's zero bytes then show as zeros.
void print(const opthdr& hdr, std::ostream& os) {
  os << "Optional Header: " << std::endl;
  os << "magic=" << hdr.magic << std::endl;
  os << "vstamp=" << hdr.vstamp << std::endl;
  os << "proc_type=" << hex4(hdr.proc_type) << std::endl;
  os << "rom_width_bits=" << hdr.rom_width_bits << std::endl;
  os << "ram_width_bits=" << hdr.ram_width_bits << std::endl;
}

void print(const scnhdr& hdr, std::ostream& os) {
  os << "Section Header: " << std::endl;
  // The name and the pair _s_zeroes and _s_offset share the same 8 bytes. A zero first half means
  // the second half is a string table offset, which can be matched by hand with the "Offset[...]"
  // lines at the end of a full dump.
  if (hdr._s_zeroes == 0)
    os << "_s_offset=" << hdr._s_offset << std::endl;
  else
    os << "_s_name=" << inlineName(hdr._s_name) << std::endl;
  os << "s_paddr=" << hex4(hdr.s_paddr) << std::endl;
  os << "s_vaddr=" << hex4(hdr.s_vaddr) << std::endl;
  os << "s_size=" << hex4(hdr.s_size) << std::endl;
  os << "s_scnptr=" << hex4(hdr.s_scnptr) << std::endl;
  os << "s_relptr=" << hex4(hdr.s_relptr) << std::endl;
  os << "s_lnnoptr=" << hex4(hdr.s_lnnoptr) << std::endl;
  os << "s_nreloc=" << hdr.s_nreloc << std::endl;
  os << "s_nlnno=" << hdr.s_nlnno << std::endl;
  os << "s_flags=" << hex4(hdr.s_flags) << std::endl;
}

void print(const reloc& rel, std::ostream& os) {
  os << "Relocation: r_vaddr=" << hex4(rel.r_vaddr) << ", r_symndx=" << rel.r_symndx
     << ", r_offset=" << rel.r_offset << ", r_type=" << rel.r_type << std::endl;
}

void print(const gnu_lineno& line, std::ostream& os) {
  os << "Gnu Line Number: " << std::endl;
  // Line number 0 marks the entry that opens a function. Its address field then holds a symbol
  // index instead, so printing it as l_paddr would mislead.
  if (line.l_lnno == 0) {
    os << "l_symndx=" << line.l_symndx << std::endl;
    return;
  }
  os << "l_paddr=" << hex4(line.l_paddr) << std::endl;
  os << "l_lnno=" << line.l_lnno << std::endl;
}

// l_fcnndx is printed whatever l_flags says. hasFcnIndex is the test that tells whether the entry
// names a function, so read the two fields together.
void print(const coff_lineno& line, std::ostream& os) {
  os << "Line Number: l_srcndx=" << line.l_srcndx << ", l_lnno=" << line.l_lnno
     << ", l_paddr=" << hex4(line.l_paddr) << ", l_flags=" << hex2(line.l_flags)
     << ", l_fcnndx=" << line.l_fcnndx << std::endl;
}

void print(const syment& sym, std::ostream& os) {
  os << "Symbol: ";
  if (sym._n_zeroes == 0)
    os << "_n_offset=" << sym._n_offset;
  else
    os << "_n_name=" << inlineName(sym._n_name);
  // The casts to int make the byte-wide storage class and aux count come out as numbers; a stream
  // would write a character type as a raw character.
  os << ", n_value=" << hex4(sym.n_value) << ", n_scnum=" << sym.n_scnum << ", n_type=" << hex2(sym.n_type)
     << ", n_sclass=" << int(sym.n_sclass) << ", n_numaux=" << int(sym.n_numaux) << std::endl;
}

void print(const aux_file& aux, std::ostream& os) {
  os << "Aux File: x_offset=" << aux.x_offset << ", x_incline=" << aux.x_incline << std::endl;
}

void print(const aux_scn& aux, std::ostream& os) {
  os << "Aux Scn: x_scnlen=" << aux.x_scnlen << ", x_nreloc=" << aux.x_nreloc << ", x_nlinno=" << aux.x_nlinno
     << std::endl;
}

void print(const aux_tag& aux, std::ostream& os) {
  os << "Aux Tag: x_size=" << aux.x_size << ", x_endndx=" << aux.x_endndx << std::endl;
}

void print(const aux_eos& aux, std::ostream& os) {
  os << "Aux Eos: x_tagndx=" << aux.x_tagndx << ", x_size=" << aux.x_size << std::endl;
}

// x_lnnoptr is a file position, not an index. After a layout, a function with line entries has it
// set by Coff::fixupAuxFcns to the last of them. The "(unused?)" marks are part of the printed
// text.
void print(const aux_fcn& aux, std::ostream& os) {
  os << "Aux Fcn: x_tagndx=" << aux.x_tagndx << " (unused?), x_size=" << aux.x_size
     << " (unused?), x_lnnoptr=" << hex4(aux.x_lnnoptr) << ", x_endndx=" << aux.x_endndx
     << ", x_actscnum=" << aux.x_actscnum << std::endl;
}

void print(const aux_arr& aux, std::ostream& os) {
  os << "Aux Arr: x_tagndx=" << aux.x_tagndx << " (unused?), x_lnno=" << aux.x_lnno
     << " (unused?), x_size=" << aux.x_size;
  // All four dimensions are printed, including those that an array of lower rank leaves unset.
  for (int k = 0; k < 4; ++k)
    os << ", x_dimen[" << k << "]=" << aux.x_dimen[k];
  os << std::endl;
}

void print(const aux_eobf& aux, std::ostream& os) { os << "Aux Eobf: x_lnno=" << aux.x_lnno << std::endl; }

void print(const aux_bobf& aux, std::ostream& os) {
  os << "Aux Bobf: x_lnno=" << aux.x_lnno << ", x_endndx=" << aux.x_endndx << std::endl;
}

void print(const aux_var& aux, std::ostream& os) {
  os << "Aux Var: x_tagndx=" << aux.x_tagndx << ", x_size=" << aux.x_size << std::endl;
}

// This record takes two output lines, so in a full dump the "Index[...]" label stands only before
// the first.
void print(const aux_fcn_calls& aux, std::ostream& os) {
  os << "Aux Calls: x_calleendx=" << aux.x_calleendx << std::endl;
  os << "x_is_interrupt=" << aux.x_is_interrupt << std::endl;
}

// Inside this member the name print finds the members of Coff first, so the record printers must
// be called as ::print.
void Coff::print(std::ostream& os) {
  os << "CoffFile: " << std::endl << std::endl;
  ::print(cFileHdr, os);
  os << std::endl;
  ::print(cOptHdr, os);
  os << std::endl;
  // cScnNum gives the sections in ascending number. The other section maps are keyed by name, and
  // walking one of them would list the sections alphabetically.
  for (const auto& number : cScnNum) {
    const std::string& name = number.second;
    ::print(cScnHdr[name], os);
    os << std::endl;
    // The subscript may insert an empty list, here and for the relocations. References into a
    // std::map survive insertion, and cScnNum itself is not changed, so name stays valid through
    // the loop body.
    const std::vector<coff_lineno>& lines = cLineInfo[name];
    for (const coff_lineno& line : lines)
      ::print(line, os);
    if (!lines.empty())
      os << std::endl;
    const std::vector<reloc>& relocs = cRelocs[name];
    for (const reloc& rel : relocs)
      ::print(rel, os);
    if (!relocs.empty())
      os << std::endl;
    os << "Raw Data: " << std::endl;
    // Looked up with find, so a section without contents gets only the heading and no new entry in
    // cRawData.
    auto contents = cRawData.find(name);
    if (contents != cRawData.end()) {
      contents->second.print(os);
      os << std::endl << std::endl;
    }
  }
  os << "Symbol Table: " << std::endl;
  for (std::size_t i = 0; i < cSymTbl.size(); ++i) {
    // The index counts every slot, auxiliary ones included. That is the numbering r_symndx and
    // l_fcnndx use, so those values can be looked up here directly.
    os << "Index[" << i << "]= ";
    // A slot beyond the end of cAuxType prints as a primary symbol, which keeps the dump within
    // bounds when the two vectors differ in length.
    printSlot(cSymTbl[i], i < cAuxType.size() ? cAuxType[i] : AUX_NONE, os);
  }
  if (!cSymTbl.empty())
    os << std::endl;
  os << "String Table: " << std::endl;
  for (const auto& entry : cStrTbl)
    os << "Offset[" << entry.first << "]= " << entry.second << std::endl;
  if (!cStrTbl.empty())
    os << std::endl;
}

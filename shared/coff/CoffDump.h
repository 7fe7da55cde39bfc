#ifndef OSTREL_COFF_COFFDUMP_H
#define OSTREL_COFF_COFFDUMP_H

#include <ostream>

#include "CoffRecords.h"

// Labelled text of one record, for trace output only. Names held in the string
// table print as their offsets: a dump never looks a name up. Every line ends
// with std::endl. Coff::print dumps a whole object with these.
void print(const filehdr& hdr, std::ostream& os);
void print(const opthdr& hdr, std::ostream& os);
void print(const scnhdr& hdr, std::ostream& os);
void print(const reloc& rel, std::ostream& os);
void print(const gnu_lineno& line, std::ostream& os);
void print(const coff_lineno& line, std::ostream& os);
void print(const syment& sym, std::ostream& os);
void print(const aux_file& aux, std::ostream& os);
void print(const aux_scn& aux, std::ostream& os);
void print(const aux_tag& aux, std::ostream& os);
void print(const aux_eos& aux, std::ostream& os);
void print(const aux_fcn& aux, std::ostream& os);
void print(const aux_arr& aux, std::ostream& os);
void print(const aux_eobf& aux, std::ostream& os);
void print(const aux_bobf& aux, std::ostream& os);
void print(const aux_var& aux, std::ostream& os);
void print(const aux_fcn_calls& aux, std::ostream& os);

#endif

/*
 * Fixes the numbers that stand for symbol kinds in stored records. Each enumerator gets its value
 * from its position, counted from 0, so inserting, removing or moving one renumbers others and
 * changes the meaning of stored bytes. The name table must keep the same order.
 */
#ifndef OSTREL_COD_SYMBOLTYPE_H
#define OSTREL_COD_SYMBOLTYPE_H

// The kind of a COD symbol: one byte in a short symbol, 16 bits in a long one.
// The converter itself writes only `address` and `constant`.
enum class SymbolType : unsigned char {
  a_reg, x_reg, c_short, c_long, c_ushort, c_ulong, c_pointer, c_upointer, table, m_byte,
  m_boolean, m_index, byte_array, u_byte_array, word_array, u_word_array, func_void_none,
  // From func_void_none at 16, the func types run in threes of five: void, int, long, each with
  // none, byte, twobyte, long, undef. So func_int_long is 16 + 5 + 3 = 24, and the pfun type is 15
  // higher, 39.
  func_void_byte, func_void_twobyte, func_void_long, func_void_undef, func_int_none, func_int_byte,
  func_int_twobyte, func_int_long, func_int_undef, func_long_none, func_long_byte,
  func_long_twobyte, func_long_long, func_long_undef, pfun_void_none, pfun_void_byte,
  pfun_void_twobyte, pfun_void_long, pfun_void_undef, pfun_int_none, pfun_int_byte,
  pfun_int_twobyte, pfun_int_long, pfun_int_undef, pfun_long_none, pfun_long_byte,
  pfun_long_twobyte, pfun_long_long, pfun_long_undef, address, constant, bad_und, br_und,
  upper_und, byte_und, add_und, m_keyword, add_mi_und, c_vector, port_w, port_r, port_rw, port_rmw,
  endif, exundef, macro_s, macro_a, macro_c, c_keyword, c_void, c_enum, c_typedef1, c_utypedef1,
  c_typedef2, c_utypedef2, cp_typedef1, cp_utypedef1, cp_typedef2, cp_utypedef2, c_struct,
  i_struct, l_const, s_short, s_ushort, s_long, s_ulong, sa_short, sa_ushort, sa_long, sa_ulong,
  // The same pattern of fifteen starts again at PtrF_void_none, 94, and at PfAR_void_none, 109.
  sp_short, sp_ushort, sp_long, sp_ulong, FixedPointer, PointerFunction, cc_reg, PtrF_void_none,
  PtrF_void_byte, PtrF_void_twobyte, PtrF_void_long, PtrF_void_undef, PtrF_int_none, PtrF_int_byte,
  PtrF_int_twobyte, PtrF_int_long, PtrF_int_undef, PtrF_long_none, PtrF_long_byte,
  PtrF_long_twobyte, PtrF_long_long, PtrF_long_undef, PfAR_void_none, PfAR_void_byte,
  PfAR_void_twobyte, PfAR_void_long, PfAR_void_undef, PfAR_int_none, PfAR_int_byte,
  PfAR_int_twobyte, PfAR_int_long, PfAR_int_undef, PfAR_long_none, PfAR_long_byte,
  PfAR_long_twobyte, PfAR_long_long, PfAR_long_undef, FWDlit, PFunc, mgoto, mcgoto, mcgoto2,
  mcgoto3, mcgoto4, mcgotoRuk, mcgotoCore16, mccallCore16, mcall, mc_call, res_word, local,
  // bit_0 is 144, so the others follow as 144 plus their digit, up to 151.
  unknown, varlabel, c_extern, global, segment, Bankaddr, bit_0, bit_1, bit_2, bit_3, bit_4, bit_5,
  bit_6, bit_7,
};

const int SymbolTypeCount = 152;
// Catches an enumerator added or dropped without a new count, but not two that changed places.
static_assert(static_cast<int>(SymbolType::bit_7) == SymbolTypeCount - 1, "one name per value");
static_assert(static_cast<int>(SymbolType::address) == 46 && static_cast<int>(SymbolType::constant) == 47,
              "the two types the converter writes");

// Print names of the symbol types, indexed by value; a value above 151 has none.
extern const char* const SymbolNames[SymbolTypeCount];

#endif

#ifndef OSTREL_COD_TEXTFIELD_H
#define OSTREL_COD_TEXTFIELD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Invariant.h"

// A COD text: a signed length byte and a fixed character field, no terminator,
// zero after the text.
template <std::size_t N>
void setText(int8_t& length, char (&field)[N], const std::string& text) {
  INVARIANT(text.size() <= N && text.size() <= 127);
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  length = static_cast<int8_t>(text.size());
}

// The text as stored: its first `length` characters, ending early at a zero
// byte. A length byte read from a file may be negative or larger than the
// field; the field's bounds win.
std::string fieldText(int length, const char* field, std::size_t size);

#endif

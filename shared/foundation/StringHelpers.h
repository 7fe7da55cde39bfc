#ifndef OSTREL_FOUNDATION_STRINGHELPERS_H
#define OSTREL_FOUNDATION_STRINGHELPERS_H

#include <cstdint>
#include <istream>
#include <list>
#include <string>

// "0x.." (any first character, 'x' or 'X' second) is hexadecimal, anything else
// decimal, never octal; otherwise as strtoul in 32 bits.
uint32_t str2ul(const std::string& text);
// The whole text is a number in one of str2ul's two forms, within 32 bits: no
// blanks, no sign, no trailing characters. A number read only in part would
// put a memory region or a stack where the command file does not say.
bool isWholeNumber(const std::string& text);
std::string quote(const std::string& text);
std::string unquote(const std::string& text);
// Inner and leading empty fields are kept, an empty last field is dropped.
std::list<std::string> split(const std::string& text, char separator);
// One blank-separated token; double quotes group and are dropped. False at the
// end of the stream, for an empty token, and for a quote left open.
bool extractToken(std::istream& in, std::string& token);
uint32_t swapBytes(uint32_t value);
// Not empty, and decimal digits only.
bool isDecimalNumber(const std::string& text);
// "0x" and two lower-case digits per byte of the width (1 to 4), else "<NaN>".
std::string hexPrint(uint32_t value, int width);

#endif

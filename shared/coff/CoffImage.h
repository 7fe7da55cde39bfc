#ifndef OSTREL_COFF_COFFIMAGE_H
#define OSTREL_COFF_COFFIMAGE_H

#include <cstdint>
#include <string>

#include "Coff.h"

// The bytes of an object as the writer lays them down, gathered in memory so
// that they reach the file in one write, together with where each of the nine
// parts ends: a write that stops short is reported for the part in which it
// stopped, as if every part had been written by itself.
//
//   std::string refusal = CoffImage::refusal(coff);  // "" when the format can record it
//                                                     // (memberRefusal for a library member)
//   std::string bytes;
//   CoffImage image(coff, bytes);                     // appends the object
//   if (reached < bytes.size()) image.reportStopped(reached);
class CoffImage {
public:
  // What keeps the format from recording the object, as the text that follows
  // "Coff file '<name>'" in its report; empty when nothing does. An object
  // that is laid out again must also read back as it is.
  static std::string refusal(const Coff& coff);
  // The same for a library member, which must always read back as it is: its
  // length as read decides where the next member is looked for.
  static std::string memberRefusal(const Coff& coff);

  // Appends the object, which must have no refusal, to out. An object whose
  // headers describe another layout is laid out again first, keeping its
  // time stamp.
  CoffImage(Coff& coff, std::string& out);

  uint64_t begin() const { return cBegin; }
  uint64_t end() const { return cPartEnds[kParts - 1]; }
  // Reports the part that holds the byte at offset reached of out, the first
  // that did not reach the file.
  void reportStopped(uint64_t reached) const;

private:
  static const int kParts = 9;
  std::string cFileName;
  uint64_t cBegin;
  uint64_t cPartEnds[kParts];
};

#endif

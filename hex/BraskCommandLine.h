#ifndef OSTREL_HEX_BRASKCOMMANDLINE_H
#define OSTREL_HEX_BRASKCOMMANDLINE_H

#include <list>
#include <string>
#include <vector>

#include "AddrRange.h"
#include "Hex.h"

// The command line of brask. Each switch is a whole argument, "-" or "/" and
// one letter in either case; "/r" and "/a" take the next argument as their
// value; any other argument is the COFF file name, of which there must be
// exactly one. Reading stops at the first fault.
class BraskCommandLine {
public:
  enum Outcome { accepted, usage, badRange, badFormat };

  static const char* usageText();
  static const char* rangeMessage();
  static const char* formatMessage();
  // "-q", "/q", "-Q" or "/Q", exactly.
  static bool isQuietSwitch(const std::string& argument);

  // The arguments after the program name.
  Outcome parse(const std::vector<std::string>& arguments);

  Hex::HexFormat format = Hex::INHX32;
  std::list<AddrRange> ranges;
  bool verbose = false;
  std::string coffFileName;
};

#endif

#ifndef OSTREL_HEX_BRASKCOMMANDLINE_H
#define OSTREL_HEX_BRASKCOMMANDLINE_H

#include <list>
#include <string>
#include <vector>

#include "AddrRange.h"
#include "Hex.h"
#include "RunFiles.h"

// The command line of brask. Each switch is a whole argument, "-" or "/" and
// one letter in either case; "/r" and "/a" take the next argument as their
// value; any other argument is the COFF file name, of which there must be
// exactly one. The first fault decides the outcome; reading goes on to the
// end all the same, so that the files a wrong command line names are known.
class BraskCommandLine {
public:
  enum Outcome { accepted, usage, badRange, badFormat };

  static const char* usageText();
  static const char* rangeMessage();
  static const char* formatMessage();

  // The arguments after the program name.
  Outcome parse(const std::vector<std::string>& arguments);
  // The files the command line names, in the order brask writes them,
  // beside the executable: its HEX file, or the .hxl then the .hxh. A format
  // that is no format may have meant any of them. None where the executable
  // is a stream: no file is named after one. On a wrong command line, the
  // executable is the input it names (namedInput).
  std::vector<platform::Output> outputs() const;

  Hex::HexFormat format = Hex::INHX32;
  bool formatKnown = true; // false after a value of /a that names no format
  std::list<AddrRange> ranges;
  bool verbose = false;
  std::string coffFileName;

private:
  std::string cNamedInput;
};

#endif

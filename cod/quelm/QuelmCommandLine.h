#ifndef OSTREL_COD_QUELMCOMMANDLINE_H
#define OSTREL_COD_QUELMCOMMANDLINE_H

#include <string>
#include <vector>

#include "RunFiles.h"

// The command line of quelm. Each switch is a whole argument, "-" or "/" and
// one letter in either case; "/n" takes the next argument as its value; any
// other argument is the COFF file name, of which there must be exactly one.
class QuelmCommandLine {
public:
  static const char* usage();
  // The page length as "/n" reads it: blanks, a sign and decimal digits up to
  // the first other character; 0 without digits. Values beyond int stop at
  // its limits.
  static int pageLengthValue(const std::string& text);

  // The arguments after the program name. False for a wrong command line,
  // which is read to its end all the same: the files it names are known.
  bool parse(const std::vector<std::string>& arguments);
  // The files the command line names, in the order quelm writes them: the
  // listing (without /d), then the COD file, beside the executable. None
  // where the executable is a stream: no file is named after one. On a
  // wrong command line, the executable is the input it names
  // (namedInput).
  std::vector<platform::Output> outputs() const;

  int pageLength = 0;
  bool pageLengthGiven = false;
  bool noList = false;
  bool verbose = false;
  std::string coffFileName;

private:
  std::string cNamedInput;
};

#endif

#ifndef OSTREL_SHELL_SHELLSWITCHES_H
#define OSTREL_SHELL_SHELLSWITCHES_H

#include <string>
#include <vector>

// What the shell itself takes from the linker's command line: only what the
// two converters need. Values are kept exactly as given; the linker checks them.
struct ShellSwitches {
  std::string cOutputName; // "a.out" when no /o switch was seen
  std::string cMapName;    // empty when no /m switch was seen
  std::string cHexFormat;
  std::string cPageLength;
  bool cFormatGiven = false;
  bool cPageLengthGiven = false;
  bool cOutputGiven = false;
  bool cNoListing = false;
  bool cQuiet = false;
  bool cVerbose = false;
};

// Scans the arguments behind the program name, as the linker reads them: a
// switch that takes a value (/a, /n, /o, /m, /l, /k) takes the rest of its
// argument, or the next argument whole, whatever it begins with. Quiet as the
// linker is quiet: for a /q switch, and for any argument that is exactly
// "-q", "/q", "-Q" or "/Q", a switch's value included.
ShellSwitches scanArguments(const std::vector<std::string>& arguments);

#endif

#ifndef OSTREL_FOUNDATION_COMMANDLINE_H
#define OSTREL_FOUNDATION_COMMANDLINE_H

#include <string>
#include <vector>

#include "RunFiles.h"

// What the programs' command lines share.

// The quiet rule of every program: an argument that is exactly "-q", "/q",
// "-Q" or "/Q", wherever it stands (a switch's value too), quiets the program
// before it prints its banner.
bool isQuietSwitch(const std::string& argument);
bool quietAsked(const std::vector<std::string>& arguments);

// The switch-or-file rule of the linker and the link shell: whether an
// argument that begins with '/' is a file name rather than a switch. '/' and
// one letter or '?' is always a switch (/m, /O, /?). Another is a file name
// when it names an existing regular file (/home/u/main.o), ends in ".o",
// ".lib" or ".lkr" in any case (/srv/fw/extra.o), its letter is one of the
// switches without a value (q, v, s, h, ?, d) and a further '/' follows
// (/data/fw/x), or the text before its second '/' names an existing
// directory (/opt/fw/main, /lib/fw/extra.a). Any other argument beginning
// with '/' is a switch (/o, /quiet, /oout.cof, /l/usr/lib, /tmp-x/foo). A
// mistyped absolute path thus fails as a missing file, never acts as the
// switch of its second letter.
bool isFileNameArgument(const std::string& argument);
// An argument that begins with '-' or '/' and is no file name by that rule.
bool isSwitchArgument(const std::string& argument);
// The input that a converter's command line names, its arguments that are
// no known switch taken in turn: the first, or a later one where the first
// is an unknown switch by the linker's rule (/zz) and the later one is not.
std::string namedInput(const std::string& sofar, const std::string& argument);

// The linker's command line, read once into its arguments, as the linker
// takes them and as the link shell takes them to run the converters. A
// switch begins with '-' or '/' (but for a file name by the switch-or-file
// rule); its letter is not case-sensitive. A switch that takes a value (/a,
// /k, /l, /m, /n, /o) takes the rest of its argument or, when that is empty,
// the next argument whole, whatever it begins with.
class LinkCommandLine {
public:
  struct Argument {
    std::string text;     // as given
    bool isSwitch = false;
    char letter = 0;      // a switch's letter in lower case; 0 for "-" and "/"
    std::string value;    // the value of a switch that takes one
  };

  // What the command line holds for the programs after the linker, read from
  // every switch whether the linker accepts it or not; values exactly as
  // given, the last of a switch given twice.
  struct Switches {
    std::string output = "a.out";
    std::string map;
    std::string hexFormat;
    std::string pageLength;
    bool outputGiven = false;
    bool formatGiven = false;
    bool pageLengthGiven = false;
    bool noListing = false;
    bool quiet = false; // by the quiet rule, or a switch of the letter q
    bool verbose = false;
  };

  // The arguments behind the program's name.
  explicit LinkCommandLine(const std::vector<std::string>& arguments);

  const std::vector<Argument>& arguments() const { return cArguments; }
  const Switches& switches() const { return cSwitches; }
  // Every output of the linker that the command line names, in the order
  // the linker writes them: the value of every /o ("a.out" without one),
  // then of every /m.
  std::vector<platform::Output> outputs() const;

  static bool takesValue(char letter);

private:
  std::vector<Argument> cArguments;
  Switches cSwitches;
};

#endif

#include "ShellSwitches.h"

#include <cctype>

#include "Platform.h"

namespace {

// An absolute file name such as /opt/main.o would otherwise read as an /o
// switch. The shell decides as the linker does, with the same test, or the
// converters would look for an executable the linker never wrote.
bool isSwitch(const std::string& argument) {
  if (argument.size() < 2)
    return false; // "", "/" and "-" have no letter
  if (argument[0] == '-')
    return true;
  return argument[0] == '/' && !platform::isFileNameArgument(argument);
}

char switchLetter(const std::string& argument) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
}

// The value is the rest of the argument, or the next argument when the rest is
// empty; that argument is then consumed and not scanned itself.
std::string takeValue(const std::vector<std::string>& arguments, std::size_t& index) {
  std::string rest = arguments[index].substr(2);
  if (!rest.empty())
    return rest;
  if (index + 1 < arguments.size())
    return arguments[++index];
  return std::string();
}

} // namespace

ShellSwitches scanArguments(const std::vector<std::string>& arguments) {
  ShellSwitches switches;
  for (const std::string& argument : arguments)
    switches.cQuiet = switches.cQuiet || argument == "-q" || argument == "/q" || argument == "-Q" || argument == "/Q";
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (!isSwitch(arguments[index]))
      continue;
    switch (switchLetter(arguments[index])) {
    case 'a':
      switches.cHexFormat = takeValue(arguments, index);
      switches.cFormatGiven = true;
      break;
    case 'n':
      switches.cPageLength = takeValue(arguments, index);
      switches.cPageLengthGiven = true;
      break;
    case 'o':
      switches.cOutputName = takeValue(arguments, index);
      switches.cOutputGiven = true;
      break;
    case 'm':
      switches.cMapName = takeValue(arguments, index);
      break;
    case 'l':
    case 'k':
      // The linker's alone, but its value is not a switch: /l /opt is no /o.
      takeValue(arguments, index);
      break;
    case 'd':
      switches.cNoListing = true;
      break;
    case 'q':
      switches.cQuiet = true;
      break;
    case 'v':
      switches.cVerbose = true;
      break;
    default:
      break; // the linker's business alone
    }
  }
  if (!switches.cOutputGiven)
    switches.cOutputName = "a.out";
  return switches;
}

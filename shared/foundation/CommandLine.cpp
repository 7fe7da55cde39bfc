/*
 * Sorts command-line arguments into switches, switch values and file names. The LinkCommandLine
 * constructor walks the arguments once, asks isSwitchArgument() about each, and fills both the
 * full argument list and the summary of switches. That summary keeps only the last value of a
 * repeated switch, so outputs() goes back to the list to find them all. The file-name rule
 * consults the file system, so the same text can be classed differently on another machine.
 */
#include "CommandLine.h"

#include <cctype>

#include "FileSystem.h"
#include "NoCase.h"

bool isQuietSwitch(const std::string& argument) {
  return argument == "-q" || argument == "/q" || argument == "-Q" || argument == "/Q";
}

bool quietAsked(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (isQuietSwitch(argument))
      return true;
  return false;
}

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && platform::equalNoCase(text.substr(text.size() - ending.size()), ending);
}

} // namespace

bool isFileNameArgument(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '/')
    return false;
  // This comes before the file test, so /m stays a switch even if a file of that name exists. The
  // cast is needed because isalpha() is undefined for negative char values.
  if (argument.size() == 2 && (std::isalpha(static_cast<unsigned char>(argument[1])) || argument[1] == '?'))
    return false;
  if (platform::isRegularFile(argument))
    return true;
  for (const char* extension : {".o", ".lib", ".lkr"})
    if (endsWithNoCase(argument, extension))
      return true;
  const std::string::size_type secondSlash = argument.find('/', 1);
  if (secondSlash == std::string::npos)
    return false;
  // /data/fw/x passes here without a look at the disk: d takes no value, so the text behind it
  // cannot be one.
  if (std::string("qvshd?").find(lowerAscii(argument[1])) != std::string::npos && secondSlash >= 2)
    return true;
  // For /opt/fw/main the directory tested is /opt.
  return platform::isDirectory(argument.substr(0, secondSlash));
}

bool isSwitchArgument(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/') && !isFileNameArgument(argument);
}

std::string namedInput(const std::string& sofar, const std::string& argument) {
  // A file name once held is never displaced, and an unknown switch gives way only to an argument
  // that is not a switch.
  return sofar.empty() || (isSwitchArgument(sofar) && !isSwitchArgument(argument)) ? argument : sofar;
}

bool LinkCommandLine::takesValue(char letter) { return std::string("omnalk").find(letter) != std::string::npos; }

LinkCommandLine::LinkCommandLine(const std::vector<std::string>& arguments) {
  // This scans the raw arguments, so a "-q" that the loop below consumes as the value of /o still
  // quiets.
  cSwitches.quiet = quietAsked(arguments);
  for (std::size_t next = 0; next < arguments.size(); ++next) {
    Argument argument;
    argument.text = arguments[next];
    const std::string& text = argument.text;
    argument.isSwitch = isSwitchArgument(text);
    if (argument.isSwitch && text.size() >= 2) {
      argument.letter = lowerAscii(text[1]);
      if (takesValue(argument.letter)) {
        argument.value = text.substr(2);
        // "-oout.cof" yields "out.cof" at once, while "-o" takes the following argument and
        // advances next, so that argument gets no entry of its own. At the end of the line the
        // value stays empty.
        if (argument.value.empty() && next + 1 < arguments.size())
          argument.value = arguments[++next];
      }
    }
    // A plain argument has letter 0 and falls to the default, as does a switch not summarised
    // here; both are still stored in cArguments.
    switch (argument.letter) {
    case 'o':
      cSwitches.output = argument.value;
      cSwitches.outputGiven = true;
      break;
    case 'm':
      cSwitches.map = argument.value;
      break;
    case 'a':
      cSwitches.hexFormat = argument.value;
      cSwitches.formatGiven = true;
      break;
    case 'n':
      cSwitches.pageLength = argument.value;
      cSwitches.pageLengthGiven = true;
      break;
    case 'd':
      cSwitches.noListing = true;
      break;
    case 'q':
      cSwitches.quiet = true;
      break;
    case 'v':
      cSwitches.verbose = true;
      break;
    default:
      break;
    }
    cArguments.push_back(argument);
  }
}

std::vector<platform::Output> LinkCommandLine::outputs() const {
  std::vector<platform::Output> outputs;
  // The outer loop runs over the letters so that output files precede map files, however the
  // switches were mixed.
  for (char letter : {'o', 'm'})
    for (const Argument& argument : cArguments)
      if (argument.letter == letter)
        outputs.push_back({letter == 'o' ? "output file" : "map file", argument.value});
  if (!cSwitches.outputGiven)
    outputs.insert(outputs.begin(), {"output file", "a.out"});
  return outputs;
}

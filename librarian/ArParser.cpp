/*
 * Turns the librarian's arguments into one command for the client, or into a reason to end the
 * program. The arguments are read in order: quiet switches in front take effect at once, and the
 * first command switch claims everything after it, the library first and then the members. parse
 * acts on the resulting Reading, and returns to its caller only when a command was taken or
 * nothing but quiet switches was given.
 */
#include "ArParser.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "CommandLine.h"
#include "Error.h"
#include "FileInfo.h"
#include "StringHelpers.h"
#include "NoCase.h"
#include "Program.h"
#include "RunFiles.h"

namespace {

bool commandOf(const std::string& argument, ArParserClient::Command& command) {
  static const struct {
    char letter;
    ArParserClient::Command command;
  } switches[] = {{'c', ArParserClient::cmdCreate},
                  {'t', ArParserClient::cmdList},
                  {'d', ArParserClient::cmdDelete},
                  {'r', ArParserClient::cmdReplace},
                  {'x', ArParserClient::cmdExtract}};
  // Exactly one letter may follow the '-' or '/': "/c" matches, "/cx" does not. On a false result
  // command is left unset.
  if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
    return false;
  for (const auto& entry : switches)
    if (argument[1] == entry.letter) {
      command = entry.command;
      return true;
    }
  return false;
}

// A name whose file-name part is longer than the extension itself.
bool hasExtension(const std::string& name, const char* extension) {
  FileInfo info(name);
  std::string ext = extension;
  // ".lib" alone fails, as its 4 characters are no more than the extension's 4; "a.lib" with 5
  // passes.
  return info.name().size() > ext.size() && platform::equalNoCase(info.ext(), ext);
}

} // namespace

void ArParser::parse(int argc, char** argv, ArParserClient& client) {
  Reading reading = read(argc, argv, client);
  // Must come before the endings below, because usage and showHelp do not return. With
  // outputsFromLibrary set, Archiver::cmdExtract declares the files once it knows the stored
  // names.
  if (!reading.outputsFromLibrary)
    platform::RunFiles::declareOutputs(reading.outputs);
  if (reading.kind == Reading::usageError)
    usage(reading.message);
  if (reading.kind == Reading::help)
    showHelp();
}

ArParser::Reading ArParser::read(int argc, char** argv, ArParserClient& client) {
  std::string err;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Only this copy is lowered, so "/C" works as "/c" while isQuietSwitch gets the argument as
    // typed. The unsigned char cast keeps std::tolower defined for negative char values.
    if (argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/'))
      argument[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    ArParserClient::Command command;
    if (commandOf(argument, command)) {
      std::string library = i + 1 < argc ? argv[i + 1] : "";
      if (library.empty() || !isArchiveFile(library))
        return {Reading::usageError, "library filename is required", {}};
      Reading reading{Reading::command, "", {}};
      if (command != ArParserClient::cmdList && command != ArParserClient::cmdExtract)
        reading.outputs.push_back({"library file", library});
      std::list<std::string> members;
      for (int m = i + 2; m < argc; ++m) {
        std::string member = argv[m];
        // Outputs gathered so far stay in the reading: "/c a.lib b.txt" is an error that still
        // lists a.lib.
        if (member.empty() || !isObjectFile(member)) {
          reading.kind = Reading::usageError;
          reading.message = "invalid object filename";
          return reading;
        }
        members.push_back(member);
        if (command == ArParserClient::cmdExtract)
          reading.outputs.push_back({"object file", FileInfo(member).name()});
      }
      reading.outputsFromLibrary = command == ArParserClient::cmdExtract && members.empty();
      // A client that refuses without setting err leaves the message empty, and usage then prints
      // its syntax line.
      if (!client.AddCommand(command, library, members, err)) {
        reading.kind = Reading::usageError;
        reading.message = err;
      }
      return reading;
    }
    if (isQuietSwitch(argv[i]))
      Error::quiet(true);
    else
      return {Reading::help, "", {}}; // "-h", "/h", "/?" and anything that is no switch
  }
  // Reached when the arguments were all quiet switches or there were none; a bare call shows the
  // help unless quiet is already on.
  return {Error::isQuiet() ? Reading::nothing : Reading::help, "", {}};
}

void ArParser::usage(const std::string& msg) {
  Error::report(Error::error, "ArParser::usage()",
                msg.empty() ? "Usage:  vandry [/q] /{ctdrx} LIBRARY [MEMBER...] " : msg, false);
  Error::terminate(1);
}

void ArParser::showHelp() {
  std::cout << "Syntax:   vandry [/q] /{ctdrxh} LIBRARY [MEMBER...]  \n"
            << "  /q      : quiet mode                       \n"
            << "  /c      : create library LIBRARY           \n"
            << "  /t      : list library LIBRARY             \n"
            << "  /d      : delete MEMBER from LIBRARY       \n"
            << "  /r      : add or replace MEMBER in LIBRARY \n"
            << "  /x      : extract MEMBER from LIBRARY      \n"
            << "  /h, /?  : show this help screen            \n"
            << "\n";
  platform::endProgram(-1);
}

bool ArParser::isFile(const std::string& name) { return !FileInfo(name).name().empty(); }

bool ArParser::isNum(const std::string& s) { return isDecimalNumber(s); }

bool ArParser::isObjectFile(const std::string& name) { return hasExtension(name, ".o"); }

bool ArParser::isArchiveFile(const std::string& name) { return hasExtension(name, ".lib"); }

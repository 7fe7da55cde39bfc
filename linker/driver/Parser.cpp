/*
 * Walks the command line in order, passing object files, libraries, output names and directories
 * to a ParserClient and reading each command file at the point where it appears. What cannot be
 * accepted is thrown as a Rejection: parse turns it into the end of the program, while
 * readCommandLine leaves it to its caller. Nothing is rolled back, so a client has already
 * received the arguments in front of a rejected one. Switches act from their own position on: a /k
 * directory joins cLkrPath only after earlier command files have been read.
 */
#include "Parser.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "Error.h"
#include "FileInfo.h"
#include "NoCase.h"
#include "Program.h"
#include "StringHelpers.h"

void Parser::reject(const std::string& message) { throw Rejection{message, false}; }

// Help is tested first and showHelp does not return, so a help request never reaches the error
// reports below.
void Parser::end(const Rejection& rejection) {
  if (rejection.help)
    showHelp();
  if (rejection.fatal) {
    Error::report(Error::error, "Parser::parseMemory", rejection.message, true);
    Error::terminate(-1);
  }
  usage(rejection.message);
}

void Parser::usage(const std::string& message) {
  Error::report(Error::error, "Parser::usage()", message, false);
  Error::terminate(1);
}

void Parser::showHelp() {
  // The trailing blanks belong to the lines.
  static const char* const lines[] = {
      "Syntax:   ostrel { cmdfile | [objfile] | [libfile] | [option] } ...  ",
      "  'cmdfile' is the name of a linker command file.              ",
      "       All linker command files must have the extension '.lkr' ",
      "  'objfile' is the name of an assembler or compiler generated object file. ",
      "       All object files must have the extension '.o'.          ",
      "  'libfile' is the name of a librarian created library file.   ",
      "       All library files must have the extension '.lib'.       ",
      "  'option'  is a linker command line option described below.   ",
      "",
      "Linker command line options:                                   ",
      "   /o <filename>   : specify output file 'filename', default is 'a.out'  ",
      "   /m <filename>   : create map file 'filename'                          ",
      "   /l <pathlist>   : list of directories to search for library/object files",
      "   /k <pathlist>   : list of directories to search for linker command files",
      "   /n <length>     : number of lines per listing page (0 = no pagination)",
      "   /h, /?          : show this help screen                   ",
      "   /a <hexformat>  : specify format of hex programming file  ",
      "                     valid formats are INHX8M, INHX8S, INHX32",
      "   /d              : don't create listing file               ",
      "   /q              : quiet mode operation (display no warnings or errors)",
      "   /v              : verbose mode operation (display all warnings and errors)",
  };
  for (const char* line : lines)
    std::cout << line << '\n';
  std::cout.flush();
  // Even in quiet mode, and without the error summary.
  platform::endProgram(-1);
}

bool Parser::isDir(const std::string& s) { return !s.empty(); }

bool Parser::isFile(const std::string& s) { return !FileInfo(s).name().empty(); }

bool Parser::isNum(const std::string& s) { return isDecimalNumber(s); }

static bool hasExtension(const std::string& s, const std::string& extension) {
  FileInfo file(s);
  // The name must be longer than the extension, so a bare ".o" is no object file, while "a.o" is
  // one, with three characters against two. Case is ignored: "A.O" counts as well.
  return file.name().size() > extension.size() && platform::equalNoCase(file.ext(), extension);
}

bool Parser::isObjectFile(const std::string& s) { return hasExtension(s, ".o"); }
bool Parser::isLibraryFile(const std::string& s) { return hasExtension(s, ".lib"); }
bool Parser::isCmdFile(const std::string& s) { return hasExtension(s, ".lkr"); }

void Parser::parse(const LinkCommandLine& commandLine, ParserClient& client) {
  try {
    // By the time the handler runs, the readers' locals have been destroyed. Exceptions of other
    // types pass through.
    readArguments(commandLine, client);
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}

void Parser::readCommandLine(const LinkCommandLine& commandLine, ParserClient& client) {
  readArguments(commandLine, client);
}

// The help screen is asked for where it is found and shown where the program ends.
static void requestHelp() { throw Parser::Rejection{"", false, true}; }

void Parser::readArguments(const LinkCommandLine& commandLine, ParserClient& client) {
  std::string err;
  bool sawCmdFile = false;
  for (const LinkCommandLine::Argument& argument : commandLine.arguments()) {
    if (argument.isSwitch)
      readSwitch(argument, client, err);
    else if (readFileArgument(argument.text, client, err))
      sawCmdFile = true;
  }
  // An empty command line also lacks a command file, so this test has to come first for the user
  // to see the help screen.
  if (commandLine.arguments().empty())
    requestHelp();
  if (!sawCmdFile)
    reject("linker command file required.");
}

// err is taken by reference because callers write the client call and err in one argument list: a
// copy could be made before the client fills in its message.
void Parser::accept(bool accepted, const std::string& err) {
  if (!accepted)
    reject(err);
}

// True for a command file, which is read here and now.
bool Parser::readFileArgument(const std::string& argument, ParserClient& client, std::string& err) {
  if (isObjectFile(argument)) {
    accept(client.AddObjectFile(argument, err), err);
  } else if (isLibraryFile(argument)) {
    accept(client.AddLibraryFile(argument, err), err);
  } else if (isCmdFile(argument)) {
    readCmdFile(argument, client);
    return true;
  } else {
    reject("unrecognized input: " + argument);
  }
  return false;
}

// The directories of a /l or /k value or a LIBPATH or LKRPATH operand, each
// checked as it comes. ':' separates as ';' does, as Linux writes path lists:
// an unquoted ';' would end the shell's command.
void Parser::takePathList(const std::string& value, const std::string& message,
                          const std::function<void(const std::string&)>& take) {
  std::string list = value;
  // "a:b;c" becomes "a;b;c" and is then split at one kind of separator.
  std::replace(list.begin(), list.end(), ':', ';');
  std::list<std::string> directories = split(list, ';');
  // Without this test a value that yields no directories would pass silently, as the loop below
  // would not run.
  if (directories.empty())
    reject(message);
  for (const std::string& directory : directories) {
    if (!isDir(directory))
      reject(message);
    // Taken before the next one is checked, so a bad third directory leaves the first two in
    // place.
    take(directory);
  }
}

void Parser::readSwitch(const LinkCommandLine::Argument& argument, ParserClient& client, std::string& err) {
  // Sorted out ahead of the switch because the default branch writes the letter into the message,
  // where 0 would be a null character.
  if (argument.letter == 0)
    reject("unknown switch: " + argument.text);
  const std::string& value = argument.value;
  switch (argument.letter) {
  case 'o':
    if (!isFile(value))
      reject("-o switch requires <filename>");
    accept(client.AddOutputFile(value, err), err);
    break;
  case 'm':
    if (!isFile(value))
      reject("-m switch requires <filename>");
    accept(client.AddMapFile(value, err), err);
    break;
  case 'n':
    if (!isNum(value))
      reject("-n switch requires <length>");
    break;
  case 'a':
    if (value != "INHX8M" && value != "INHX8S" && value != "INHX32")
      reject("-a switch requires <hexformat>");
    break;
  case 'l':
    // The captured references last long enough because takePathList calls take during its loop and
    // does not keep it. A refusal by the client leaves that loop as a Rejection.
    takePathList(value, "-l switch requires <pathlist>",
                 [&](const std::string& directory) { accept(client.AddLibPath(directory, err), err); });
    break;
  case 'k':
    takePathList(value, "-k switch requires <pathlist>",
                 [&](const std::string& directory) { cLkrPath.push_back(directory); });
    break;
  case 'q':
    Error::quiet(true);
    break;
  case 'v':
    Error::verbose(true);
    break;
  case 's':
    accept(client.AddStrip(true, err), err);
    break;
  case 'd':
    break;
  case 'h':
  case '?':
    requestHelp();
    break;
  default: {
    // Messages quote the switch with its letter in lower case.
    std::string folded = argument.text;
    // Needs at least two characters of text: "/X" with letter 'x' is quoted as "/x".
    folded[1] = argument.letter;
    reject("unknown switch: " + folded);
  }
  }
}

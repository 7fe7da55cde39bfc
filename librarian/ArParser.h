#ifndef OSTREL_LIBRARIAN_ARPARSER_H
#define OSTREL_LIBRARIAN_ARPARSER_H

#include <list>
#include <string>
#include <vector>

#include "RunFiles.h"

// What the command-line parser hands over: the one command of the run.
class ArParserClient {
public:
  enum Command { cmdCreate = 0, cmdList = 1, cmdDelete = 2, cmdReplace = 3, cmdExtract = 4 };

  virtual bool AddCommand(Command command, std::string library, std::list<std::string> members,
                          std::string& err) = 0;

protected:
  ~ArParserClient() = default;
};

// The librarian's command line: an optional quiet switch, one command switch,
// the library and its members.
class ArParser {
public:
  // What a command line comes to, read without ending the program: the
  // client took a command, a usage error with its message (empty for the
  // usage text), the help screen, or nothing (only quiet switches).
  struct Reading {
    enum Kind { command, usageError, help, nothing };
    Kind kind;
    std::string message;
    // The files that the command writes, as far as the command line names
    // them (a wrong one too): the library of /c, /d and /r, the members of /x
    // under the names they are stored with.
    std::vector<platform::Output> outputs;
    // /x without members: they are declared when the library is read, and
    // until then the ending signals wait.
    bool outputsFromLibrary = false;
  };

  // Reads the command line, declares the files it names for writing, then
  // ends the program as its reading asks.
  void parse(int argc, char** argv, ArParserClient& client);
  Reading read(int argc, char** argv, ArParserClient& client);
  [[noreturn]] static void usage(const std::string& msg);
  [[noreturn]] static void showHelp();
  static bool isFile(const std::string& name);
  static bool isNum(const std::string& s);
  static bool isObjectFile(const std::string& name);
  static bool isArchiveFile(const std::string& name);
};

#endif

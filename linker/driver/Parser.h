#ifndef OSTREL_LINKER_DRIVER_PARSER_H
#define OSTREL_LINKER_DRIVER_PARSER_H

#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "MemType.h"
#include "Memory.h"
#include "ParserClient.h"
#include "SectionDesc.h"
#include "StackDesc.h"

// Turns the linker's command line and its linker command files into calls on
// a ParserClient. Every rejected argument or directive ends the program: with
// status 1 through usage, or -1 for a region that starts after its end.
class Parser {
public:
  // A rejection on its way from where it is found to the operation that ends
  // the program with it. fatal marks the one failure that ends with -1.
  // help marks a request for the help screen, which ends the program too.
  struct Rejection {
    std::string message;
    bool fatal;
    bool help = false;
  };

  Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void parse(const LinkCommandLine& commandLine, ParserClient& client);
  void parseCmdFile(const std::string& name, ParserClient& client);
  // Reads a command file as parseCmdFile does, but throws a rejection as a
  // Rejection instead of ending the program, for callers that must survive
  // any file (the fuzz target).
  void readCmdFile(const std::string& name, ParserClient& client);
  // Reads the command line as parse does, but throws a rejection, or a
  // request for the help screen, as a Rejection instead of ending the program.
  void readCommandLine(const LinkCommandLine& commandLine, ParserClient& client);

  Memory parseMemory(std::istream& words, const std::string& keyword, const std::string& file, int line,
                     MemType type);
  StackDesc parseStack(std::istream& words, const std::string& file, int line);
  uint32_t parseHeap(std::istream& words, const std::string& file, int line);
  SectionDesc parseSection(std::istream& words, const std::string& file, int line);

  static void eatComments(std::string& line);
  [[noreturn]] static void usage(const std::string& message);
  [[noreturn]] static void showHelp();

  static bool isDir(const std::string& s);
  static bool isFile(const std::string& s);
  static bool isNum(const std::string& s);
  static bool isObjectFile(const std::string& s);
  static bool isLibraryFile(const std::string& s);
  static bool isCmdFile(const std::string& s);

private:
  [[noreturn]] static void reject(const std::string& message);
  // A client's rejection ends the run with the client's own text.
  static void accept(bool accepted, const std::string& err);
  [[noreturn]] static void end(const Rejection& rejection);

  // The switches /l and /k and the directives LIBPATH and LKRPATH read one kind of path list.
  static void takePathList(const std::string& value, const std::string& message,
                           const std::function<void(const std::string&)>& take);

  // Command line.
  void readArguments(const LinkCommandLine& commandLine, ParserClient& client);
  bool readFileArgument(const std::string& argument, ParserClient& client, std::string& err);
  void readSwitch(const LinkCommandLine::Argument& argument, ParserClient& client, std::string& err);

  // Command files.
  std::string findCmdFile(const std::string& name) const;
  void checkInclusion(const std::string& resolved);
  void readCmdLine(std::string line, const std::string& resolved, int lineNumber, ParserClient& client,
                   std::string& err);
  void readPathList(std::istream& words, const std::string& place, bool libraries, ParserClient& client,
                    std::string& err);
  void readFiles(std::istream& words, const std::string& place, ParserClient& client, std::string& err);
  void readIncludes(std::istream& words, const std::string& place, ParserClient& client);

  // Directive attributes.
  Memory readMemory(std::istream& words, const std::string& keyword, const std::string& place, MemType type);
  StackDesc readStack(std::istream& words, const std::string& place);
  uint32_t readHeap(std::istream& words, const std::string& place);
  SectionDesc readSection(std::istream& words, const std::string& place);

  std::list<std::string> cCmdFiles;
  std::list<std::string> cLkrPath;
};

#endif

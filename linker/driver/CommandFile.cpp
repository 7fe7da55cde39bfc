#include <algorithm>
#include <sstream>
#include <vector>

#include "FileInfo.h"
#include "Parser.h"
#include "FileSystem.h"
#include "InputFile.h"
#include "StringHelpers.h"

namespace {

const std::string::size_type longestLine = 1023;

// Reads one line without its newline and without one trailing carriage
// return. False at the end of the file. A longer line than the reader takes
// is an error: ending the file there would silently drop the rest of it.
bool readLine(std::istream& file, const std::string& resolved, int lineNumber, std::string& line) {
  const int end = std::char_traits<char>::eof();
  auto tooLong = [&] {
    return Parser::Rejection{
        "Line longer than 1023 characters in '" + resolved + ":" + std::to_string(lineNumber) + "'", false};
  };
  line.clear();
  std::streambuf* bytes = file.rdbuf();
  int c = bytes->sbumpc();
  if (c == end)
    return false;
  while (c != end && c != '\n') {
    // Room for the longest line and its carriage return; anything more is too long.
    if (line.size() == longestLine + 1)
      throw tooLong();
    line += static_cast<char>(c);
    c = bytes->sbumpc();
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (line.size() > longestLine)
    throw tooLong();
  return true;
}

// What is tested is what will be opened: a backslash is part of a name on this system.
bool exists(const std::string& name) { return FileInfo(name).hasName() && platform::pathExists(name); }

enum class Token { read, none, empty, unclosed };

// The next operand of LIBPATH, LKRPATH, FILES or INCLUDE. An empty quoted
// token ends the operands; a quote left open is a fault of the operand.
Token nextToken(std::istream& words, std::string& token) {
  words >> std::ws;
  if (words.peek() == std::char_traits<char>::eof())
    return Token::none;
  if (extractToken(words, token))
    return Token::read;
  return words.eof() ? Token::unclosed : Token::empty;
}

} // namespace

void Parser::eatComments(std::string& line) {
  std::string::size_type comment = line.find("//");
  if (comment != std::string::npos)
    line.erase(comment);
}

void Parser::parseCmdFile(const std::string& name, ParserClient& client) {
  try {
    readCmdFile(name, client);
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}

void Parser::readCmdFile(const std::string& name, ParserClient& client) {
  std::string resolved = findCmdFile(name);
  // Only a regular file is a command file: a directory or a device is not read.
  std::vector<char> bytes;
  if (!platform::readWholeFile(resolved, bytes))
    reject("Could not open '" + resolved + "'");
  std::istringstream file(std::string(bytes.begin(), bytes.end()));
  checkInclusion(resolved);
  std::string err;
  std::string line;
  for (int lineNumber = 1; readLine(file, resolved, lineNumber, line); ++lineNumber)
    readCmdLine(line, resolved, lineNumber, client, err);
}

std::string Parser::findCmdFile(const std::string& name) const {
  if (FileInfo(name).hasPath()) {
    if (exists(name))
      return name;
  } else {
    std::list<std::string> directories = cLkrPath;
    directories.push_front(".");
    for (const std::string& directory : directories) {
      bool joined = directory.empty() || directory.back() == '/';
      std::string candidate = joined ? directory + name : directory + "/" + name;
      if (exists(candidate))
        return candidate;
    }
  }
  reject("Could not find linker command file '" + name + "'.");
}

void Parser::checkInclusion(const std::string& resolved) {
  for (const std::string& read : cCmdFiles)
    if (read == resolved)
      reject("Multliple inclusion of linker command file '" + resolved + "' ");
  cCmdFiles.push_back(resolved);
}

void Parser::readCmdLine(std::string line, const std::string& resolved, int lineNumber, ParserClient& client,
                         std::string& err) {
  line.erase(std::min(line.find('\0'), line.size()));
  eatComments(line);
  line += ' ';
  std::istringstream words(line);
  std::string place = resolved + ":" + std::to_string(lineNumber);
  std::string word;
  while (words >> word) {
    if (word == "LIBPATH" || word == "LKRPATH") {
      readPathList(words, place, word == "LIBPATH", client, err);
    } else if (word == "FILES") {
      readFiles(words, place, client, err);
    } else if (word == "INCLUDE") {
      readIncludes(words, place, client);
    } else if (word == "CODEPAGE") {
      accept(client.AddCodePage(readMemory(words, word, place, rom), err), err);
    } else if (word == "DATABANK") {
      accept(client.AddDataBank(readMemory(words, word, place, ram), err), err);
    } else if (word == "SHAREBANK") {
      accept(client.AddShareBank(readMemory(words, word, place, ram), err), err);
    } else if (word == "ACCESSBANK") {
      accept(client.AddAccessBank(readMemory(words, word, place, ram), err), err);
    } else if (word == "SECTION") {
      accept(client.AddSectionDesc(readSection(words, place), err), err);
    } else if (word == "STACK") {
      accept(client.AddStackDesc(readStack(words, place), err), err);
    } else if (word == "HEAP") {
      accept(client.AddMinHeapSize(readHeap(words, place), err), err);
    } else {
      reject("Unrecognized input in '" + place + "': " + word);
    }
  }
}

// LIBPATH hands its directories to the client, LKRPATH keeps them for the command-file search.
void Parser::readPathList(std::istream& words, const std::string& place, bool libraries, ParserClient& client,
                          std::string& err) {
  std::string message = libraries ? "Illegal <libpath> for LIBPATH in '" + place + "'"
                                  : "Illegal <lkrpath> for LKRPATH in '" + place + "'";
  std::string token;
  if (nextToken(words, token) != Token::read)
    reject(message);
  takePathList(token, message, [&](const std::string& directory) {
    if (libraries)
      accept(client.AddLibPath(directory, err), err);
    else
      cLkrPath.push_back(directory);
  });
}

void Parser::readFiles(std::istream& words, const std::string& place, ParserClient& client, std::string& err) {
  std::string message = "Illegal <filename> for FILES in '" + place + "'";
  std::string token;
  Token next;
  bool any = false;
  while ((next = nextToken(words, token)) == Token::read) {
    if (isObjectFile(token))
      accept(client.AddObjectFile(token, err), err);
    else if (isLibraryFile(token))
      accept(client.AddLibraryFile(token, err), err);
    else
      reject(message);
    any = true;
  }
  if (!any || next == Token::unclosed)
    reject(message);
}

void Parser::readIncludes(std::istream& words, const std::string& place, ParserClient& client) {
  std::string message = "Illegal <filename> for INCLUDE in '" + place + "'";
  std::string token;
  Token next;
  bool any = false;
  while ((next = nextToken(words, token)) == Token::read) {
    if (!isCmdFile(token))
      reject(message);
    readCmdFile(token, client);
    any = true;
  }
  if (!any || next == Token::unclosed)
    reject(message);
}

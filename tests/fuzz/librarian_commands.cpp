// Runs one librarian command on an arbitrary library in a private working
// directory: the command, its member arguments and the library's bytes come
// from the input. Nothing may crash, hang, leak or read out of bounds; no file
// may appear outside the working directory; a command that fails leaves the
// library byte for byte as it was; what a command writes, a library or an
// extracted object, reads back and writes again byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <list>
#include <memory>
#include <map>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArParser.h"
#include "Archive.h"
#include "Archiver.h"
#include "CoffBuilder.h"
#include "Error.h"
#include "FuzzSupport.h"

namespace {

using fuzz::check;

// Standard output goes nowhere, so that listings and messages are made in
// full without filling the log.
class Discard : public std::streambuf {
protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::string object(const std::vector<std::string>& definitions, const std::string& code) {
  CoffBuilder coff;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, 0x0101, 14, 8);
  int text = coff.addSection(CoffBuilder::Section(".code", 0x20, code));
  for (const std::string& name : definitions)
    coff.addSymbol(CoffBuilder::Symbol(name, 0, static_cast<int16_t>(text), 0, 2));
  coff.addSymbol(CoffBuilder::Symbol("a_longer_local_name", 0, static_cast<int16_t>(text), 0, 3));
  return coff.build().bytes;
}

// An object in the GNU variant whose source-file name is empty: the native
// form that a library holds has no place for that name.
std::string gnuObject() {
  CoffBuilder coff(CoffBuilder::Variant::gnu);
  int text = coff.addSection(CoffBuilder::Section(".code", 0x20, "\x09\x0a"));
  coff.addSymbol(CoffBuilder::Symbol(".file", 0, -2, 0, 103, {CoffBuilder::file("")}));
  coff.addSymbol(CoffBuilder::Symbol("delta", 0, static_cast<int16_t>(text), 0, 2));
  return coff.build().bytes;
}

// The member objects that create and replace may read, by name.
const std::map<std::string, std::string>& memberFiles() {
  static const std::map<std::string, std::string> files = {
      {"a.o", object({"alpha"}, "\x01\x02")},
      {"b.o", object({"beta", "gamma_of_some_length"}, "\x03\x04\x05\x06")},
      {"dup.o", object({"alpha"}, "\x07\x08")},
      {"bad.o", "not an object"},
      {"gnu.o", gnuObject()},
  };
  return files;
}

const char* const kArguments[] = {"a.o", "b.o", "dup.o", "bad.o", "missing.o", "sub/a.o", "x.o", "m0.o", "gnu.o"};
const std::size_t kArgumentCount = sizeof kArguments / sizeof kArguments[0];

std::string gRoot;     // the private directory
std::string gWork;     // the working directory inside it
std::string gWorkName; // its name, the only entry the private directory may hold

// Leaves the working directory with the member objects alone.
void resetWorkDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(gWork)) {
    std::string name = entry.path().filename().string();
    if (memberFiles().count(name) == 0)
      std::filesystem::remove_all(entry.path());
  }
  for (const auto& file : memberFiles())
    if (fuzz::readFile(gWork + "/" + file.first) != file.second)
      fuzz::writeFile(gWork + "/" + file.first, file.second);
}

// A library that a command wrote reads back and writes again byte for byte.
void checkWrittenLibrary() {
  const std::string written = fuzz::readFile("x.lib");
  std::unique_ptr<Archive> library(Archive::make("x.lib"));
  check(library != nullptr);
  library->cFileName = "again.lib";
  check(library->write() && fuzz::readFile("again.lib") == written);
  std::remove("again.lib");
}

// So does every object that an extraction wrote: the files of the working
// directory other than the library and the member objects as they were.
void checkExtractedObjects() {
  std::vector<std::string> extracted;
  for (const auto& entry : std::filesystem::directory_iterator(gWork)) {
    std::string name = entry.path().filename().string();
    auto member = memberFiles().find(name);
    if (entry.is_regular_file() && name != "x.lib" &&
        (member == memberFiles().end() || fuzz::readFile(name) != member->second))
      extracted.push_back(name);
  }
  for (const std::string& name : extracted) {
    const std::string written = fuzz::readFile(name);
    std::unique_ptr<Coff> object(Coff::make(name));
    check(object != nullptr);
    object->cFileName = "again.o";
    check(object->write() && fuzz::readFile("again.o") == written);
  }
  std::remove("again.o");
}

bool onlyTheWorkDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(gRoot))
    if (entry.path().filename().string() != gWorkName)
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::absoluteArguments(argc, argv);
  static Discard discard;
  std::cout.rdbuf(&discard);
  gRoot = fuzz::privateDirectory();
  gWorkName = "work";
  gWork = gRoot + "/" + gWorkName;
  std::filesystem::create_directory(gWork);
  std::filesystem::create_directory(gWork + "/sub");
  check(::chdir(gWork.c_str()) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const ArParserClient::Command command = static_cast<ArParserClient::Command>(in.byte() % 5);
  const uint8_t options = in.byte();
  std::list<std::string> members;
  for (int count = options % 4; count > 0; --count)
    members.push_back(kArguments[in.byte() % kArgumentCount]);
  std::vector<uint8_t> library = in.rest();
  if (!fuzz::libraryReadable(library))
    return 0;

  resetWorkDirectory();
  const std::string before(library.begin(), library.end());
  if ((options & 0x80) == 0) // else there is no library file
    fuzz::writeFile("x.lib", before);
  Error::startRun();
  Error::quiet((options & 0x40) != 0);

  Archiver archiver;
  std::string err;
  check(archiver.AddCommand(command, "x.lib", members, err));
  bool succeeded = archiver.run();

  check(onlyTheWorkDirectory());
  if (!succeeded)
    check(fuzz::readFile("x.lib") == ((options & 0x80) == 0 ? before : std::string()));
  if (succeeded && (command == ArParserClient::cmdCreate || command == ArParserClient::cmdDelete ||
                    command == ArParserClient::cmdReplace))
    checkWrittenLibrary();
  if (command == ArParserClient::cmdExtract)
    checkExtractedObjects();
  return 0;
}

// Reads an arbitrary byte string as a library file, through the usual window
// and through a narrow one, which must agree; then rebuilds the index,
// copies members out, dumps, writes the library and reads it back. Nothing may
// crash, hang, leak or read out of bounds; a library that was written must
// read back with the same members and index, and write again byte for byte.
//
// Libraries whose reading would end the program by design (a fatal report for
// a name that a member's string table lacks) are screened out first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Archive.h"
#include "Coff.h"
#include "Error.h"
#include "FuzzSupport.h"

namespace {

std::string scratchFile(const char* name) { return fuzz::privateDirectory() + "/library" + name; }

std::vector<std::string> indexKeys(const Archive& archive) {
  std::vector<std::string> keys;
  for (const auto& entry : archive.cExtSymbols)
    keys.emplace_back(entry.first);
  return keys;
}

// Each member's name, length and date, then the index. A header holds at
// most 255 characters of a name, where the reader takes up to 256: asWritten
// cuts them as a written library holds them.
std::vector<std::string> summary(const Archive& archive, bool asWritten = false) {
  std::vector<std::string> lines;
  for (const ArchiveMember& member : archive.cMemberList)
    lines.push_back((asWritten ? member.name().substr(0, 255) : member.name()) + " " + std::to_string(member.size()) +
                    " " + std::to_string(member.date()));
  for (const auto& entry : archive.cExtSymbols)
    lines.push_back(std::string(entry.first) + " " + std::to_string(entry.second));
  return lines;
}

// The magic, then each member's header and object.
uint64_t writtenSize(const Archive& archive) {
  uint64_t size = 8;
  for (const ArchiveMember& member : archive.cMemberList)
    size += sizeof(ar_hdr) + member.size();
  return size;
}

// Dumping megabytes of zero-filled contents finds nothing and slows the search.
bool smallContents(const Archive& archive) {
  uint64_t total = 0;
  for (const ArchiveMember& member : archive.cMemberList) {
    std::unique_ptr<Coff> coff(member.makeCoff());
    if (!coff)
      __builtin_trap();
    for (const auto& entry : coff->cRawData)
      total += entry.second.size();
  }
  return total <= 64 * 1024;
}

void exercise(Archive& archive) {
  archive.makeSymbols();
  for (const auto& entry : archive.cExtSymbols)
    delete archive.getCoff(std::string(entry.first));
  Archive copy(archive);
  if (smallContents(copy)) {
    std::ostringstream dump;
    copy.print(dump);
  }

  // A library that is written reads back with the same members, each of the
  // length it was written with, and writes again byte for byte; one that is
  // refused leaves no file.
  copy.cFileName = scratchFile(".lib");
  if (!copy.write()) {
    fuzz::check(!std::filesystem::exists(copy.cFileName));
    return;
  }
  std::string written = fuzz::readFile(copy.cFileName);
  std::unique_ptr<Archive> back(Archive::make(copy.cFileName));
  fuzz::check(back && summary(*back) == summary(copy, true) && indexKeys(*back) == indexKeys(copy));
  fuzz::check(written.size() == writtenSize(copy));
  back->cFileName = scratchFile(".again");
  fuzz::check(back->write() && fuzz::readFile(back->cFileName) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  std::vector<uint8_t> bytes(data, data + size);
  if (!fuzz::libraryReadable(bytes))
    return 0;
  const std::string input = scratchFile(".in");
  fuzz::writeFile(input, std::string(bytes.begin(), bytes.end()));
  int errors = Error::errors();
  std::unique_ptr<Archive> archive(Archive::make(input));
  int reported = Error::errors() - errors;
  // Through a window of a few bytes, which moves and grows at every step, the
  // read must come out the same.
  Archive::setReadWindowForTests(16);
  errors = Error::errors();
  std::unique_ptr<Archive> narrow(Archive::make(input));
  Archive::setReadWindowForTests(0);
  if (Error::errors() - errors != reported || !archive != !narrow ||
      (archive && summary(*archive) != summary(*narrow)))
    __builtin_trap();
  if (archive)
    exercise(*archive);
  std::remove(input.c_str());
  std::remove(scratchFile(".lib").c_str());
  std::remove(scratchFile(".again").c_str());
  return 0;
}

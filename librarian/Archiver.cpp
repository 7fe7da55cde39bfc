#include "Archiver.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "Archive.h"
#include "Coff.h"
#include "Error.h"
#include "FileInfo.h"
#include "Clock.h"
#include "RunFiles.h"

namespace {

// New members are stored under the file-name part of their MEMBER argument:
// a '/' inside a stored name would end the name field when the library is
// read back.
std::string memberName(const std::string& argument) { return FileInfo(argument).name(); }

std::vector<ArchiveMember>::iterator findStored(Archive& archive, const std::string& name) {
  return std::find_if(archive.cMemberList.begin(), archive.cMemberList.end(),
                      [&](const ArchiveMember& member) { return member.name() == name; });
}

// A MEMBER argument names a member by its whole text first, so that a member
// stored with a directory part (in a library made elsewhere, say "obj\a.o") is found
// as typed; then by its file-name part, the name this librarian stores.
std::vector<ArchiveMember>::iterator findMember(Archive& archive, const std::string& argument) {
  auto found = findStored(archive, argument);
  if (found == archive.cMemberList.end())
    found = findStored(archive, memberName(argument));
  return found;
}

// printf's "%-Ns": a longer text is kept whole.
std::string leftAligned(std::string text, std::string::size_type width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

void reportNotMember(const char* where, const std::string& name, const std::string& library) {
  std::ostringstream message;
  message << "'" << name << "' is not a member of library '" << library << "'." << std::ends;
  Error::report(Error::error, where, message, false);
}

// Extraction writes into the working directory only: a name from a library
// file that is empty, absolute or climbs out with ".." is refused.
bool isSafeMemberName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\')
    return false;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type end = name.find_first_of("/\\", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == ".." || part == ".")
      return false;
    if (end == std::string::npos)
      return true;
    start = end + 1;
  }
}

void reportUnextractable(const std::string& name, const std::string& library, const char* why) {
  std::ostringstream message;
  message << "Member '" << name << "' of library '" << library << "' cannot be extracted: " << why << std::ends;
  Error::report(Error::error, "Archiver::cmdExtract", message, false);
}

// Why a member may not be extracted, or null. A member is written under its
// own name, which must stay in the current directory and may not lead to the
// library. Members of one name are written in turn, the later replacing the
// file of the earlier.
const char* whyUnextractable(const ArchiveMember& member) {
  if (!isSafeMemberName(member.name()))
    return "its name leads outside the current directory.";
  if (platform::RunFiles::isInput(member.name()))
    return "it would replace the library, which this run reads.";
  return nullptr;
}

// The library that create or replace writes may not be one of the member
// files that make it: the members are found, before anything is read, and
// the library is checked against them. A member that is not found is no
// input; reading it reports it missing.
bool libraryIsNoMember(const std::list<std::string>& members) {
  platform::RunFiles::findInputs(std::vector<std::string>(members.begin(), members.end()));
  const std::string refusal = platform::RunFiles::refusal();
  if (refusal.empty())
    return true;
  Error::report(Error::error, "Archiver::run", refusal, false);
  return false;
}

} // namespace

bool Archiver::AddCommand(Command command, std::string library, std::list<std::string> members,
                          std::string& /*err*/) {
  if (cHasCmd)
    return false;
  cCmd = command;
  cArchive = library;
  cMembers = members;
  cHasCmd = true;
  return true;
}

bool Archiver::run() {
  if (!cHasCmd)
    return false;
  switch (cCmd) {
  case ArParserClient::cmdCreate:
    return cmdCreate();
  case ArParserClient::cmdList:
    return cmdList();
  case ArParserClient::cmdDelete:
    return cmdDelete();
  case ArParserClient::cmdReplace:
    return cmdReplace();
  case ArParserClient::cmdExtract:
    return cmdExtract();
  }
  return false;
}

bool Archiver::readMember(const std::string& member, Coff*& coff) {
  coff = Coff::make(member);
  if (coff == nullptr)
    return false;
  coff->cFileName = memberName(member);
  return true;
}

bool Archiver::cmdCreate() {
  if (!libraryIsNoMember(cMembers))
    return false;
  Archive archive;
  archive.cFileName = cArchive;
  for (const std::string& member : cMembers) {
    Coff* coff;
    if (!readMember(member, coff))
      return false;
    archive.cMemberList.emplace_back(coff);
  }
  if (!archive.makeSymbols())
    return false;
  return archive.write();
}

bool Archiver::cmdList() {
  std::unique_ptr<Archive> archive(Archive::make(cArchive));
  if (!archive)
    return false;
  if (Error::isQuiet())
    return true;
  for (const ArchiveMember& member : archive->cMemberList) {
    std::string date = platform::ctimeText(static_cast<std::time_t>(member.date()));
    std::cout << "Member: " << leftAligned("'" + member.name() + "'", 25)
              << "  Size: " << leftAligned(std::to_string(member.size()), 6) << " Date: " << date << " \n";
  }
  return true;
}

bool Archiver::reportMissing(Archive& archive, const char* where) {
  bool allFound = true;
  for (const std::string& member : cMembers) {
    if (findMember(archive, member) == archive.cMemberList.end()) {
      reportNotMember(where, member, cArchive);
      allFound = false;
    }
  }
  return allFound;
}

bool Archiver::cmdDelete() {
  std::unique_ptr<Archive> archive(Archive::make(cArchive));
  if (!archive)
    return false;
  bool allFound = true;
  for (const std::string& member : cMembers) {
    auto found = findMember(*archive, member);
    if (found == archive->cMemberList.end()) {
      reportNotMember("Archiver::cmdDelete", member, cArchive);
      allFound = false;
      continue;
    }
    archive->cMemberList.erase(found);
  }
  if (!allFound || !archive->makeSymbols())
    return false;
  return archive->write();
}

bool Archiver::cmdReplace() {
  // Checked before the library is read: the library is an input that this
  // command replaces, as it is meant to.
  if (!libraryIsNoMember(cMembers))
    return false;
  std::unique_ptr<Archive> archive(Archive::make(cArchive));
  if (!archive)
    return false;
  for (const std::string& member : cMembers) {
    Coff* coff;
    if (!readMember(member, coff))
      return false;
    auto found = findMember(*archive, member);
    if (found == archive->cMemberList.end()) {
      archive->cMemberList.emplace_back(coff);
    } else {
      // The member keeps its place and its stored name.
      coff->cFileName = found->name();
      *found = ArchiveMember(coff);
    }
  }
  if (!archive->makeSymbols())
    return false;
  return archive->write();
}

// The member's object is read when its turn comes and written at once.
bool Archiver::extractMember(const ArchiveMember& member) {
  if (!Error::isQuiet())
    std::cout << "Extracting member '" << member.name() << "'.\n";
  std::unique_ptr<Coff> coff(member.makeCoff());
  return coff && coff->write();
}

bool Archiver::cmdExtract() {
  std::unique_ptr<Archive> archive(Archive::make(cArchive));
  if (!archive)
    return false;
  std::vector<const ArchiveMember*> chosen;
  if (cMembers.empty()) {
    for (const ArchiveMember& member : archive->cMemberList)
      chosen.push_back(&member);
  } else {
    if (!reportMissing(*archive, "Archiver::cmdExtract"))
      return false;
    for (const std::string& member : cMembers)
      chosen.push_back(&*findMember(*archive, member));
  }
  // Every member is checked before the first is written. One named twice is
  // written twice.
  bool safe = true;
  std::set<const ArchiveMember*> checked;
  std::vector<platform::Output> names;
  for (const ArchiveMember* member : chosen) {
    if (!checked.insert(member).second)
      continue;
    if (const char* why = whyUnextractable(*member)) {
      reportUnextractable(member->name(), cArchive, why);
      safe = false;
    } else {
      names.push_back({"object file", member->name()});
    }
  }
  // Members named on the command line were declared as it was read.
  if (cMembers.empty())
    platform::RunFiles::declareOutputs(names);
  if (!safe)
    return false;
  for (const ArchiveMember* member : chosen)
    if (!extractMember(*member))
      return false;
  return true;
}

void Archiver::print(std::ostream& out) const {
  static const char* const names[] = {"cmdCreate", "cmdList", "cmdDelete", "cmdReplace", "cmdExtract"};
  out << "Archiver:" << std::endl;
  out << "  cCmd=" << (cCmd >= ArParserClient::cmdCreate && cCmd <= ArParserClient::cmdExtract ? names[cCmd] : "undefined") << std::endl;
  out << "  cArchive=" << cArchive << std::endl;
  out << "  cMembers=" << std::endl;
  for (const std::string& member : cMembers)
    out << "    " << member << std::endl;
  out << "  cHasCmd=" << (cHasCmd ? 1 : 0) << std::endl;
}

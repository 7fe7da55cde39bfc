/*
 * Keeps one parsed command, with its library and members, until it is run. AddCommand must come
 * first: run returns false when nothing was stored, and otherwise passes on the result of the
 * stored command's method.
 */
#ifndef OSTREL_LIBRARIAN_ARCHIVER_H
#define OSTREL_LIBRARIAN_ARCHIVER_H

#include <list>
#include <ostream>
#include <string>

#include "ArParser.h"

class Archive;
class ArchiveMember;
class Coff;

// Runs the librarian's one command on one library.
class Archiver : public ArParserClient {
public:
  Archiver() : cCmd(ArParserClient::cmdCreate), cHasCmd(false) {}

  bool AddCommand(Command command, std::string library, std::list<std::string> members,
                  std::string& err) override;
  bool run();
  bool cmdCreate();
  bool cmdList();
  bool cmdDelete();
  bool cmdReplace();
  bool cmdExtract();
  void print(std::ostream& out) const;

private:
  bool readMember(const std::string& member, Coff*& coff);
  bool reportMissing(Archive& archive, const char* where);
  bool extractMember(const ArchiveMember& member);

  Command cCmd;
  std::string cArchive;
  std::list<std::string> cMembers;
  // Once set it stays set, so a second AddCommand is refused.
  bool cHasCmd;
};

#endif

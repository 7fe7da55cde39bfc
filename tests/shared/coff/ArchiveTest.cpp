/*
 * Checks how libraries of COFF objects are written, read back, indexed, copied and printed, down
 * to the exact bytes on disk and the exact text of the error messages. Expected files are put
 * together by hand from the eight-byte magic, 280-byte member headers and built objects, so that a
 * mistake shared by reader and writer still shows. The usual path is to build objects, give them
 * to an Archive, call makeSymbols and write, then read the file again and compare names, index and
 * rewritten objects. Clock and read window are state outside the test objects, so the fixture puts
 * both back after a test. Cases that end the process or lower its limits run in a child.
 */
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

#include "Archive.h"
#include "CoffBuilder.h"
#include "CoffFixtures.h"
#include "Debug.h"
#include "Error.h"
#include "Clock.h"
#include "FileSystem.h"
#include "RunProgram.h"
#include "WriterFixtures.h"

namespace {

// Taking the array by reference keeps its length, so the result holds the whole header field.
// Built from a plain pointer, the string would stop at the first NUL and hide the padding these
// tests compare.
template <std::size_t N> std::string field(const char (&bytes)[N]) { return std::string(bytes, N); }

// Padding is counted out so that a field reaches its full width: "0l" and nuls(10) make the 12
// bytes of a date, "prog1.o/" and blanks(248) the 256 bytes of a name.
std::string nuls(std::size_t count) { return std::string(count, '\0'); }
std::string blanks(std::size_t count) { return std::string(count, ' '); }

// An object with one code section that defines the given external names and
// refers to _extern.
std::string objectDefining(const std::vector<std::string>& names, uint32_t timdat = 0) {
  CoffBuilder builder;
  builder.timdat = timdat;
  builder.addSection({".text", STYP_TEXT, "\x01\x02"});
  // Section number 0 makes this an undefined external, a mere reference. The names added below lie
  // in section 1, which makes them definitions, so _extern must never turn up in an index.
  builder.addSymbol({"_extern", 0, 0, 0, C_EXT});
  for (const std::string& name : names)
    builder.addSymbol({name, 0, 1, 0, C_EXT});
  return builder.build().bytes;
}

// Reads the image back through the normal object reader and gives up ownership; callers hand the
// raw pointer to a member list. Any message while reading fails the test, as the image is meant to
// be well formed.
Coff* member(const std::string& image, const std::string& name) {
  ReadResult read = readImage(image, 0, name);
  EXPECT_EQ(read.output, "");
  return read.coff.release();
}

// Archive::make gives a null pointer when the library cannot be read, so callers test the result
// before using it.
std::unique_ptr<Archive> readLibrary(const std::string& path) { return std::unique_ptr<Archive>(Archive::make(path)); }

// The index stores positions in the member list, which this turns into member names for
// comparison. Using at() makes a position outside the list throw instead of reading past its end.
std::map<std::string, std::string> indexOf(const Archive& archive) {
  std::map<std::string, std::string> index;
  for (const auto& entry : archive.cExtSymbols)
    index[std::string(entry.first)] = archive.cMemberList.at(entry.second).name();
  return index;
}

// Keeps list order and repeated names, both of which matter to the tests that check where a member
// ends up.
std::vector<std::string> memberNames(const Archive& archive) {
  std::vector<std::string> names;
  for (const ArchiveMember& member : archive.cMemberList)
    names.push_back(member.name());
  return names;
}

// The caller owns the object that makeCoff builds. A failed build is only recorded here and null
// is returned, so use this where the member is expected to be readable, as callers dereference the
// result at once.
std::unique_ptr<Coff> objectOf(const ArchiveMember& member) {
  std::unique_ptr<Coff> coff(member.makeCoff());
  EXPECT_TRUE(coff) << member.name();
  return coff;
}

TEST(ArchiveHeader, FieldsAreSpelledAsTheFormatSays) {
  ar_hdr hdr;
  // Fills the header with a byte that belongs in no field, so that a position the four setters
  // leave untouched shows up in the comparison below.
  std::memset(&hdr, 0x55, sizeof hdr);
  Archive::setName(hdr, "prog1.o");
  Archive::setDate(hdr, 1700000000);
  Archive::setSize(hdr, 1234);
  Archive::setMagic(hdr);
  std::string bytes(reinterpret_cast<const char*>(&hdr), sizeof hdr);
  // The fields fill the header without gaps: 256 bytes of name, 12 of date, 10 of size and 2 of
  // magic, 280 in all. Names are padded with blanks, numbers with NULs.
  EXPECT_EQ(bytes, "prog1.o/" + blanks(248) + "1700000000l" + nuls(1) + "1234l" + nuls(5) + "`\n");
  EXPECT_EQ(Archive::getName(hdr), "prog1.o");
  EXPECT_EQ(Archive::getDate(hdr), 1700000000u);
  EXPECT_EQ(Archive::getSize(hdr), 1234u);
}

TEST(ArchiveHeader, NamesAreCutAt255CharactersAndReadUpToSlashOrNul) {
  // The name field has 256 bytes and the closing slash takes one, which leaves 255 for the name:
  // one of 300 characters is stored like one of 255. Since the first slash ends a name on reading,
  // "obj/main.o" is stored whole but comes back as "obj".
  struct Case {
    std::string name, stored, readBack;
  } cases[] = {
      {"", "/" + blanks(255), ""},
      {std::string(255, 'n'), std::string(255, 'n') + "/", std::string(255, 'n')},
      {std::string(300, 'n'), std::string(255, 'n') + "/", std::string(255, 'n')},
      {"obj/main.o", "obj/main.o/" + blanks(245), "obj"},
  };
  for (const Case& c : cases) {
    ar_hdr hdr;
    Archive::setName(hdr, c.name);
    EXPECT_EQ(field(hdr.ar_name), c.stored) << c.name;
    EXPECT_EQ(Archive::getName(hdr), c.readBack) << c.name;
  }
  ar_hdr hdr;
  // With neither slash nor NUL in the field, reading has to stop at the field's own end, after 256
  // characters, and not run on into the date.
  std::memcpy(hdr.ar_name, std::string(256, 'x').data(), 256);
  EXPECT_EQ(Archive::getName(hdr), std::string(256, 'x'));
  // The NUL at the third byte comes before the slash, so it ends the name and "cd" is not seen.
  std::memcpy(hdr.ar_name, "ab\0cd/", 6);
  EXPECT_EQ(Archive::getName(hdr), "ab");
}

TEST(ArchiveHeader, NumbersKeepWhatFitsBeforeTheLastByte) {
  // A number is written as decimal digits and an "l", cut so that the field's last byte stays NUL.
  // The date has room for 11 characters, enough for "4294967295l". The size has room for 9:
  // 12345678 keeps its "l", 123456789 loses it but still reads back whole, and 1234567890 becomes
  // 123456789.
  struct Case {
    uint32_t value;
    std::string date, size;
  } cases[] = {
      {0, "0l" + nuls(10), "0l" + nuls(8)},
      {1234, "1234l" + nuls(7), "1234l" + nuls(5)},
      {12345678, "12345678l" + nuls(3), "12345678l" + nuls(1)},
      {123456789, "123456789l" + nuls(2), "123456789" + nuls(1)},
      {1234567890, "1234567890l" + nuls(1), "123456789" + nuls(1)},
      {4294967295u, "4294967295l" + nuls(1), "429496729" + nuls(1)},
  };
  for (const Case& c : cases) {
    ar_hdr hdr;
    Archive::setDate(hdr, c.value);
    Archive::setSize(hdr, c.value);
    EXPECT_EQ(field(hdr.ar_date), c.date) << c.value;
    EXPECT_EQ(field(hdr.ar_size), c.size) << c.value;
    EXPECT_EQ(Archive::getDate(hdr), c.value);
    // A size of ten digits keeps only nine of them, so it cannot tell its last digit.
    EXPECT_EQ(Archive::getSize(hdr), c.value < 1000000000 ? c.value : c.value / 10) << c.value;
  }
  ar_hdr hdr;
  std::memcpy(hdr.ar_date, "abc\0\0\0\0\0\0\0\0\0", 12);
  // The literal is split because "\012" would be read as one octal escape. The field starts with a
  // NUL, so no digit is found before the text ends and the size is 0; the letters in the date give
  // 0 as well.
  std::memcpy(hdr.ar_size, "\0" "12\0\0\0\0\0\0\0", 10);
  EXPECT_EQ(Archive::getDate(hdr), 0u);
  EXPECT_EQ(Archive::getSize(hdr), 0u);
}

class ArchiveFile : public testing::Test {
protected:
  // A fixed clock keeps time stamps taken during a test the same from run to run, which the byte
  // comparisons need.
  void SetUp() override { platform::setClockForTests(kLayoutTime); }
  // Belongs here and not at the end of a test, because a failed ASSERT leaves the test body early
  // and a narrow window would then carry over into the next test.
  void TearDown() override {
    platform::clearClockForTests();
    Archive::setReadWindowForTests(0);
  }
  TempDir cDir;
};

// All that a read of a library gives, as one text: its messages, each member
// with its object as written, and the index.
std::string readingOf(const std::string& path) {
  // The library is read under capture, so its messages become part of the text and two readings
  // differ if only their errors do. Both readings compared must use the same path, as messages
  // quote it.
  std::unique_ptr<Archive> archive;
  Printed printed = printedBy([&] { archive = readLibrary(path); });
  std::string text = printed.output;
  if (!archive)
    return text + "no library\n";
  for (const ArchiveMember& member : archive->cMemberList) {
    // A member that cannot be built gives null and is noted as unreadable, so the text still
    // covers the members behind it.
    std::unique_ptr<Coff> coff(member.makeCoff());
    text += member.name() + " " + std::to_string(member.size()) + " " + std::to_string(member.date()) + " " +
            (coff ? writtenBytes(*coff) : std::string("unreadable")) + "\n";
  }
  for (const auto& entry : archive->cExtSymbols)
    text += std::string(entry.first) + " -> " + std::to_string(entry.second) + "\n";
  return text;
}

TEST_F(ArchiveFile, LibraryIsWrittenByteForByte) {
  Archive archive;
  archive.cFileName = cDir.file("two.lib");
  // The list takes over the object, hence the plain new without a delete.
  Coff* empty = new Coff;
  empty->cFileName = "empty.o";
  empty->cFileHdr.f_opthdr = 16;
  empty->preWrite();
  // Set after preWrite, so that the zero is what ends up in the file; the member header takes its
  // date from the same field and shows "0l".
  empty->cFileHdr.f_timdat = 0;
  archive.cMemberList.push_back(empty);
  std::unique_ptr<Coff> three = threeSectionCoff();
  three->preWrite();
  archive.cMemberList.push_back(three.release());
  ASSERT_TRUE(archive.makeSymbols());
  Printed printed = printedBy([&] { EXPECT_TRUE(archive.write()); });
  EXPECT_EQ(printed.output, "");
  // The 40 bytes of empty.o are a 20-byte file header, the 16-byte optional header and the 4-byte
  // length of a string table without strings.
  std::string expected = std::string("!<arch>\n") +
                         // empty.o: time 0, 40 bytes
                         "empty.o/" + blanks(248) + "0l" + nuls(10) + "40l" + nuls(7) + "`\n" + emptyObjectBytes(0) +
                         // three.o: time 1700000000, 354 bytes
                         "three.o/" + blanks(248) + "1700000000l" + nuls(1) + "354l" + nuls(6) + "`\n" +
                         threeSectionBytes();
  // Checks the hand-made text itself: 962 bytes. A wrong count of padding stops the test here
  // instead of appearing as a fault in the written file.
  ASSERT_EQ(expected.size(), 8u + 280 + 40 + 280 + 354);
  EXPECT_EQ(readFile(archive.cFileName), expected);
  // The library must be alone in its directory, so a write may leave no working file beside it.
  EXPECT_EQ(directoryEntries(cDir.path()), std::vector<std::string>{"two.lib"});
}

// An empty library is valid both ways: it is written without a call of makeSymbols, and reading
// finds the end of the file right behind the magic, without a message.
TEST_F(ArchiveFile, LibraryWithoutMembersIsTheMagicAlone) {
  Archive archive;
  archive.cFileName = cDir.file("empty.lib");
  ASSERT_TRUE(archive.write());
  EXPECT_EQ(readFile(archive.cFileName), "!<arch>\n");
  std::unique_ptr<Archive> back = readLibrary(archive.cFileName);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cFileName, archive.cFileName);
  EXPECT_TRUE(back->cMemberList.empty());
  EXPECT_TRUE(back->cExtSymbols.empty());
}

TEST_F(ArchiveFile, MembersAndTheirIndexSurviveAWriteAndARead) {
  const std::string a = objectDefining({"_alpha", "_a_very_long_name"}, 11);
  const std::string b = objectDefining({}, 22);
  const std::string c = objectDefining({"_gamma"}, 33);
  Archive archive;
  archive.cFileName = cDir.file("three.lib");
  // The middle object defines nothing, so positions in the index must still count it: _gamma
  // belongs to the third member, not the second.
  archive.cMemberList = {member(a, "a.o"), member(b, "b.o"), member(c, "c.o")};
  ASSERT_TRUE(archive.makeSymbols());
  ASSERT_TRUE(archive.write());
  std::string file = readFile(archive.cFileName);
  // The dates 11, 22 and 33 are the time stamps of the objects, not the time of the write, and the
  // members follow each other without padding.
  std::string expected = "!<arch>\n" + memberHeader("a.o", 11, a.size()) + a + memberHeader("b.o", 22, b.size()) + b +
                         memberHeader("c.o", 33, c.size()) + c;
  EXPECT_EQ(file, expected);

  Printed printed;
  std::unique_ptr<Archive> back;
  printed = printedBy([&] { back = readLibrary(archive.cFileName); });
  ASSERT_TRUE(back);
  EXPECT_EQ(printed.output, "");
  EXPECT_EQ(memberNames(*back), (std::vector<std::string>{"a.o", "b.o", "c.o"}));
  EXPECT_EQ(indexOf(*back), (std::map<std::string, std::string>{
                                {"_a_very_long_name", "a.o"}, {"_alpha", "a.o"}, {"_gamma", "c.o"}}));
  EXPECT_TRUE(back->hasExtDefinition("_gamma"));
  EXPECT_FALSE(back->hasExtDefinition("_extern"));
  // The images stand in member order, so one iterator can walk them in step with the list. Each
  // member is built from the library and written again, which must give the bytes it was made
  // from.
  auto images = {a, b, c};
  auto image = images.begin();
  for (const ArchiveMember& member : back->cMemberList)
    EXPECT_EQ(writtenBytes(*objectOf(member)), *image++) << member.name();
}

TEST_F(ArchiveFile, LongAndSlashedMemberNamesComeBackShortened) {
  Archive archive;
  archive.cFileName = cDir.file("names.lib");
  // Both names are cut by the header alone: the first when written, to 255 characters, the second
  // when read, at its slash.
  archive.cMemberList = {member(objectDefining({}), std::string(300, 'n')), member(objectDefining({}), "obj/x.o")};
  ASSERT_TRUE(archive.write());
  std::unique_ptr<Archive> back = readLibrary(archive.cFileName);
  ASSERT_TRUE(back);
  EXPECT_EQ(memberNames(*back), (std::vector<std::string>{std::string(255, 'n'), "obj"}));
}

TEST_F(ArchiveFile, UnreadableLibrariesLeaveNothingBehind) {
  // Cut to 30 bytes, this object keeps its 20-byte file header but only 10 of the 16 bytes of
  // optional header, which decides the message expected for the cut member.
  const std::string good = emptyObjectBytes(0);
  // A stripped object that ends behind its section headers reads alone, but
  // its length counts a string table that the library lacks.
  CoffBuilder stripped;
  stripped.addSection({".udata", STYP_BSS, "", 4});
  CoffBuilder::Image strippedImage = stripped.build();
  const std::string runsPast = strippedImage.bytes.substr(0, strippedImage.stringTable);
  // When the object reader finds the fault, its message comes first and the library's follows; a
  // member that merely runs past the file gets the library's message alone. The magic with a NUL
  // is given its length of 8, since a plain literal would end at the NUL and become the too-short
  // case. One bad member makes the whole read fail, even behind good ones.
  struct Case {
    const char* what;
    std::string bytes;
    std::string output; // with LIB for the library's name
  } cases[] = {
      {"too short for the magic", "!<arc", "Error - Could not read archive magic string in library file 'LIB'.\n"},
      {"another magic", "!<arch>\r", "Error - File 'LIB' is not a valid library file.\n"},
      {"a NUL in the magic", std::string("!<ar\0h>\n", 8), "Error - File 'LIB' is not a valid library file.\n"},
      {"a cut member", libraryBytes({{"m.o", good.substr(0, 30)}}),
       "Error - Coff file 'm.o' could not read optional file header.\n"
       "Error - Could not build member 'm.o' in library file 'LIB'. \n"},
      {"a member running past the file", libraryBytes({{"m.o", good}, {"s.o", runsPast}}),
       "Error - Could not build member 's.o' in library file 'LIB'. \n"},
      {"a header without a member", libraryBytes({{"m.o", good}}) + memberHeader("junk.o", 0, 40),
       "Error - Coff file 'junk.o' could not read file header.\n"
       "Error - Could not build member 'junk.o' in library file 'LIB'. \n"},
  };
  for (const Case& c : cases) {
    std::string path = cDir.file("bad.lib");
    writeFile(path, c.bytes);
    std::string output = c.output;
    // Puts the real path in place of LIB. The search starts over after each replacement, so it
    // ends only if the path itself does not contain those three letters.
    for (std::string::size_type at; (at = output.find("LIB")) != std::string::npos;)
      output.replace(at, 3, path);
    std::unique_ptr<Archive> archive;
    Printed printed = printedBy([&] { archive = readLibrary(path); });
    EXPECT_FALSE(archive) << c.what;
    EXPECT_EQ(printed.output, output) << c.what;
  }
  std::string missing = cDir.file("missing.lib");
  Printed printed = printedBy([&] { EXPECT_FALSE(readLibrary(missing)); });
  EXPECT_EQ(printed.output, "Error - Could not open library file '" + missing + "' for reading.\n");
}

TEST_F(ArchiveFile, BytesAfterTheLastMemberAndOtherHeaderFieldsPlayNoPart) {
  // Members are found by the length the object itself implies and not by the size in the header,
  // so the damage below must change neither the names nor the index.
  std::string bytes = libraryBytes({{"m.o", objectDefining({"_m"})}, {"n.o", objectDefining({"_n"})}});
  // Date, size and magic of the first header are garbage, the second's size
  // is too small; 279 bytes follow the last member.
  bytes.replace(8 + 256, 12, "not a date!!");
  // Offsets add the 8 bytes of magic to the place in the header: date at 256, size at 268, magic
  // at 278.
  bytes.replace(8 + 268, 10, "size?!size");
  bytes.replace(8 + 278, 2, "xx");
  // The second header starts behind the magic, the first header and the first object's true
  // length. Were its size of 41 believed, reading would go on inside the second object.
  const std::size_t second = 8 + 280 + objectDefining({"_m"}).size();
  bytes.replace(second + 268, 3, "41l");
  // One byte short of the 280 a header needs, so the rest cannot be taken for another member.
  bytes += std::string(279, 'z');
  writeFile(cDir.file("odd.lib"), bytes);
  Printed printed;
  std::unique_ptr<Archive> archive;
  printed = printedBy([&] { archive = readLibrary(cDir.file("odd.lib")); });
  ASSERT_TRUE(archive);
  EXPECT_EQ(printed.output, "");
  EXPECT_EQ(memberNames(*archive), (std::vector<std::string>{"m.o", "n.o"}));
  EXPECT_EQ(indexOf(*archive), (std::map<std::string, std::string>{{"_m", "m.o"}, {"_n", "n.o"}}));
}

// A slot that reads as an external definition counts only where the walk
// takes it for a primary entry: behind a function it is the function's aux
// entry, behind a symbol of no known aux kind it is a primary of its own.
TEST_F(ArchiveFile, TheIndexSkipsAuxiliaryEntries) {
  // Lays out a full 18-byte symbol slot: 8 bytes of name, 4 of value, 2 of section, 2 of type,
  // then storage class and aux count. Section 1 with class C_EXT makes it look just like a
  // definition.
  const CoffBuilder::Aux definitionLike = [] {
    std::string slot = std::string("_aux\0\0\0\0", 8) + CoffBuilder::u32(0) + CoffBuilder::u16(1) +
                       CoffBuilder::u16(0) + std::string(1, C_EXT) + std::string(1, '\0');
    return CoffBuilder::raw(slot);
  }();
  CoffBuilder::Aux walkedAsPrimary = definitionLike;
  walkedAsPrimary.bytes.replace(0, 8, std::string("_walked\0", 8));
  CoffBuilder builder;
  builder.addSection({".text", STYP_TEXT, "\x01\x02"});
  // Type 0x20 marks a function, so the slot behind _f is its aux entry and _aux stays out of the
  // index. _u has type 0, so the slot behind it is walked as a symbol and _walked gets in.
  builder.addSymbol({"_f", 0, 1, 0x20, C_EXT, {definitionLike}});
  builder.addSymbol({"_u", 0, 1, 0, C_EXT, {walkedAsPrimary}});
  writeFile(cDir.file("aux.lib"), libraryBytes({{"m.o", builder.build().bytes}}));
  std::unique_ptr<Archive> archive;
  Printed printed = printedBy([&] { archive = readLibrary(cDir.file("aux.lib")); });
  ASSERT_TRUE(archive);
  EXPECT_EQ(printed.output, "");
  EXPECT_EQ(objectOf(archive->cMemberList.front())->cAuxType, (std::vector<int>{AUX_NONE, AUX_FCN, AUX_NONE, AUX_NONE}));
  EXPECT_EQ(indexOf(*archive), (std::map<std::string, std::string>{{"_f", "m.o"}, {"_u", "m.o"}, {"_walked", "m.o"}}));
}

TEST_F(ArchiveFile, DuplicateDefinitionsAreReportedAndTheFirstIsKept) {
  std::string bytes = libraryBytes({{"first.o", objectDefining({"_f", "_last"})},
                                    {"second.o", objectDefining({"_g", "_f"})},
                                    {"twice.o", objectDefining({"_h", "_h"})},
                                    {"none.o", objectDefining({})}});
  writeFile(cDir.file("dup.lib"), bytes);
  std::unique_ptr<Archive> archive;
  Printed printed = printedBy([&] { archive = readLibrary(cDir.file("dup.lib")); });
  ASSERT_TRUE(archive);
  // The two reports come in member order. A second definition counts as a duplicate whether it is
  // in another member, like _f, or in the same one, like _h. The library is still returned, as
  // duplicates do not make a read fail.
  EXPECT_EQ(printed.output, "Error - Symbol '_f' has multiple external definitions.\n"
                            "Error - Symbol '_h' has multiple external definitions.\n");
  EXPECT_EQ(printed.errors, 2);
  EXPECT_EQ(indexOf(*archive), (std::map<std::string, std::string>{
                                   {"_f", "first.o"}, {"_g", "second.o"}, {"_h", "twice.o"}, {"_last", "first.o"}}));
  bool unique = true;
  // Building the index again starts from nothing. If old entries stayed, _g and _last would clash
  // with themselves and there would be more than two errors.
  printed = printedBy([&] { unique = archive->makeSymbols(); });
  EXPECT_FALSE(unique);
  EXPECT_EQ(printed.errors, 2);
  // Without the first and the last member, _f has one definition left.
  archive->cMemberList.erase(archive->cMemberList.begin());
  archive->cMemberList.pop_back();
  printed = printedBy([&] { unique = archive->makeSymbols(); });
  EXPECT_FALSE(unique);
  EXPECT_EQ(printed.output, "Error - Symbol '_h' has multiple external definitions.\n");
  EXPECT_EQ(indexOf(*archive)["_f"], "second.o");
}

TEST_F(ArchiveFile, GetCoffHandsOutIndependentCopies) {
  writeFile(cDir.file("lib.a"), libraryBytes({{"m.o", objectDefining({"_m"})}}));
  std::unique_ptr<Archive> archive = readLibrary(cDir.file("lib.a"));
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->getCoff("_nowhere"), nullptr);
  // A symbol that is only referred to gives null, just like an unknown name.
  EXPECT_EQ(archive->getCoff("_extern"), nullptr);
  std::string before = writtenBytes(*objectOf(archive->cMemberList.front()));
  std::unique_ptr<Coff> first(archive->getCoff("_m"));
  std::unique_ptr<Coff> second(archive->getCoff("_m"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(writtenBytes(*first), before);
  // Changes one copy in memory; neither the other copy nor a later one may show the new bytes.
  first->cRawData[".text"] = Data(2, "\xFF\xFF");
  EXPECT_EQ(writtenBytes(*second), before);
  // Both copies are deleted by their owners before the third is asked for, so the library must not
  // depend on objects it has handed out.
  first.reset();
  second.reset();
  std::unique_ptr<Coff> third(archive->getCoff("_m"));
  EXPECT_EQ(writtenBytes(*third), before);
  EXPECT_EQ(archive->cMemberList.size(), 1u);
}

TEST_F(ArchiveFile, FailedWritesAreReported) {
  // The first three names fail when the file is opened: an empty path, a directory that does not
  // exist, and a directory in place of a file. Linux's /dev/full opens but refuses data, so there
  // the failure comes with the magic, the first thing written.
  struct Case {
    std::string name;
    std::string output;
  } cases[] = {
      {"", "Error - Could not open library file '' for writing.\n"},
      {cDir.file("missing/x.lib"), "Error - Could not open library file '" + cDir.file("missing/x.lib") +
                                        "' for writing.\n"},
      {cDir.path(), "Error - Could not open library file '" + cDir.path() + "' for writing.\n"},
      {"/dev/full", "Error - Could not write archive magic string in library file '/dev/full'. \n"},
  };
  for (const Case& c : cases) {
    // Not every system has this device, so the case is passed over where it is missing.
    if (c.name == "/dev/full" && !platform::pathExists(c.name))
      continue;
    Archive archive;
    archive.cFileName = c.name;
    archive.cMemberList = {member(objectDefining({"_m"}), "m.o")};
    bool written = true;
    Printed printed = printedBy([&] { written = archive.write(); });
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(printed.output, c.output);
    EXPECT_EQ(printed.errors, 1);
  }
  EXPECT_EQ(directoryEntries(cDir.path()), std::vector<std::string>{});
}

// The library is replaced only by a complete file: a write that fails in a
// member header or in a member leaves the old library as it was.
TEST_F(ArchiveFile, FailedWriteLeavesTheOldLibraryByteForByte) {
  const std::string path = cDir.file("keep.lib");
  const std::string old = libraryBytes({{"old.o", objectDefining({"_old"})}});
  // The limits are chosen by offset. The magic and the first header end at byte 288, so a limit of
  // 100 falls inside the header, while 300 leaves 12 bytes for an object whose file header needs
  // 20. The case without a limit fails at the second member instead.
  struct Case {
    const char* what;
    long fileSizeLimit; // 0: none
    bool badMember;
    std::string output;
  } cases[] = {
      {"a member the format cannot hold", 0, true,
       "Error - Coff file 'bad.o' section '.text' has more relocations than a file can hold.\n"},
      {"a header that does not fit the disk", 100, false,
       "Error - Could not write member header for 'empty.o' in library file '" + path + "'. \n"},
      {"a member that does not fit the disk", 300, false, "Error - Coff file 'empty.o' could not write file header.\n"},
  };
  for (const Case& c : cases) {
    writeFile(path, old);
    // The file size limit holds for the whole process and a lowered hard limit cannot normally be
    // raised again, so the write happens in a child and the parent judges its exit status, output
    // and files.
    RunResult run = runInChild([&] {
      Archive archive;
      archive.cFileName = path;
      Coff* empty = new Coff;
      empty->cFileName = "empty.o";
      archive.cMemberList.push_back(empty);
      if (c.badMember) {
        Coff* bad = member(objectDefining({"_bad"}), "bad.o");
        // COFF counts a section's relocations in 16 bits, so 65536 is the first number that does
        // not fit.
        bad->cRelocs[".text"].resize(65536);
        archive.cMemberList.push_back(bad);
      }
      if (c.fileSizeLimit != 0) {
        // By default this signal kills a process that writes past its limit. Ignored, the write
        // fails with an error instead, and the code under test gets the chance to report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(c.fileSizeLimit), static_cast<rlim_t>(c.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::exit(archive.write() ? 0 : 1);
    });
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
    EXPECT_EQ(readFile(path), old) << c.what;
    EXPECT_EQ(directoryEntries(cDir.path()), std::vector<std::string>{"keep.lib"}) << c.what;
  }
}

TEST_F(ArchiveFile, GnuMemberIsWrittenInThisLayout) {
  CoffBuilder gnu(CoffBuilder::Variant::gnu);
  gnu.timdat = 4242;
  CoffBuilder::Section text{".text", STYP_TEXT, "\x01\x02\x03"};
  text.relocs = {{0, 0, 0, 1}, {1, 0, 0, 1}};
  gnu.addSection(text);
  gnu.addSymbol({"_gnu", 0, 1, 0, C_EXT});
  ReadResult read = readImage(gnu.build().bytes, 0, "gnu.o");
  ASSERT_TRUE(read.coff);
  Archive archive;
  archive.cFileName = cDir.file("gnu.lib");
  // The GNU object sits between two others, so a length wrongly computed for it would make the
  // reader miss after.o.
  archive.cMemberList = {member(objectDefining({"_before"}), "before.o"), read.coff.release(),
                         member(objectDefining({"_after"}), "after.o")};
  ASSERT_TRUE(archive.makeSymbols());
  ASSERT_TRUE(archive.write());
  std::unique_ptr<Archive> back;
  Printed printed = printedBy([&] { back = readLibrary(archive.cFileName); });
  ASSERT_TRUE(back);
  EXPECT_EQ(printed.output, "");
  EXPECT_EQ(memberNames(*back), (std::vector<std::string>{"before.o", "gnu.o", "after.o"}));
  std::unique_ptr<Coff> middle = objectOf(back->cMemberList[1]);
  const Coff& member = *middle;
  // The unary plus passes the field's value; EXPECT_EQ takes references, and without it they would
  // bind to the header field itself. From here on, member names this object and hides the helper
  // function.
  EXPECT_EQ(+member.cFileHdr.f_opthdr, 16);
  EXPECT_EQ(+member.cFileHdr.f_timdat, 4242u);
  EXPECT_EQ(member.cRelocs.at(".text").size(), 2u);
  EXPECT_EQ(indexOf(*back).size(), 3u);
}

// The file names of a GNU member move into its string table; written in this
// layout it reads back with the same strings, and writes again byte for byte.
TEST_F(ArchiveFile, GnuFileNamesReadBackAsWritten) {
  CoffBuilder gnu(CoffBuilder::Variant::gnu);
  gnu.addSection({".text", STYP_TEXT, "\x01\x02"});
  gnu.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("a.asm")}});
  gnu.addSymbol({"_a_long_gnu_name", 0, 1, 0, C_EXT});
  gnu.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("module1.c")}});
  ReadResult read = readImage(gnu.build().bytes, 0, "gnu.o");
  ASSERT_TRUE(read.coff);
  // Keys are offsets in the string table, whose first 4 bytes hold its length. The 16 characters
  // of the symbol name and their NUL take 4 to 20, so "a.asm" starts at 21 and, 6 bytes later,
  // "module1.c" at 27.
  const std::map<int, std::string> strings{{4, "_a_long_gnu_name"}, {21, "a.asm"}, {27, "module1.c"}};
  ASSERT_EQ(read.coff->cStrTbl, strings);
  Archive archive;
  archive.cFileName = cDir.file("gnu.lib");
  archive.cMemberList = {read.coff.release(), member(objectDefining({"_after"}), "after.o")};
  ASSERT_TRUE(archive.makeSymbols());
  ASSERT_TRUE(archive.write());
  std::unique_ptr<Archive> back = readLibrary(archive.cFileName);
  ASSERT_TRUE(back);
  EXPECT_EQ(memberNames(*back), (std::vector<std::string>{"gnu.o", "after.o"}));
  EXPECT_EQ(objectOf(back->cMemberList[0])->cStrTbl, strings);
  // Only the target name changes. The members still come from the first file, so this writes a
  // library straight from another one.
  back->cFileName = cDir.file("again.lib");
  ASSERT_TRUE(back->write());
  EXPECT_EQ(readFile(back->cFileName), readFile(archive.cFileName));
}

// A member must read back at the length it was written with, or every member
// behind it is looked for in the wrong place: one whose string table holds an
// empty string, which ends a reader's walk, is refused and the library kept.
TEST_F(ArchiveFile, MembersThatWouldNotReadBackAreRefused) {
  CoffBuilder gnu(CoffBuilder::Variant::gnu);
  gnu.addSection({".text", STYP_TEXT, "\x01\x02"});
  gnu.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("")}});
  gnu.addSymbol({"_gnu", 0, 1, 0, C_EXT});
  const std::string gnuBytes = gnu.build().bytes;
  // The objects are made by functions so that each exists only when its case runs and goes
  // directly into a member list that owns it. Both are called bad.o because the two cases share
  // one expected message.
  const struct {
    const char* what;
    std::function<Coff*()> make;
  } cases[] = {
      {"a GNU file name that is empty",
       [&] {
         ReadResult read = readImage(gnuBytes, 0, "bad.o");
         return read.coff.release();
       }},
      {"an empty string behind the last in this layout",
       [] {
         Coff* coff = threeSectionCoff().release();
         coff->cFileName = "bad.o";
         coff->cStrTbl[15] = "";
         // Runs after the empty string is added, so the object's headers are prepared with that
         // string in the table and the refusal has to come from the write.
         coff->preWrite();
         return coff;
       }},
  };
  const std::string path = cDir.file("keep.lib");
  const std::string old = libraryBytes({{"old.o", objectDefining({"_old"})}});
  for (const auto& c : cases) {
    writeFile(path, old);
    Archive archive;
    archive.cFileName = path;
    archive.cMemberList = {member(objectDefining({"_before"}), "before.o"), c.make()};
    // Starts as true so that the check below fails unless write really returned false.
    bool written = true;
    Printed printed = printedBy([&] { written = archive.write(); });
    EXPECT_FALSE(written) << c.what;
    EXPECT_EQ(printed.output,
              "Error - Coff file 'bad.o' has an empty string in its string table, which a file cannot hold.\n")
        << c.what;
    EXPECT_EQ(readFile(path), old) << c.what;
    EXPECT_EQ(directoryEntries(cDir.path()), std::vector<std::string>{"keep.lib"}) << c.what;
  }
}

TEST_F(ArchiveFile, PrintDumpsTheIndexAndNumbersTheMembers) {
  writeFile(cDir.file("p.lib"), libraryBytes({{"a.o", objectDefining({"_a"})},
                                              {"b.o", objectDefining({})},
                                              {"c.o", objectDefining({"_c"})}}));
  std::unique_ptr<Archive> archive = readLibrary(cDir.file("p.lib"));
  ASSERT_TRUE(archive);
  // The index is printed in name order, and b.o, which defines nothing, appears only among the
  // members.
  std::string expected = "Archive: \n  Symbols: \n    '_a' -> a.o\n    '_c' -> c.o\n\n  Members: \n";
  int position = 0;
  // Each member's part is made with the object's own print, so this test fixes the numbering from
  // 0 and the frame around the dumps, not the dump of an object.
  for (const ArchiveMember& member : archive->cMemberList) {
    std::ostringstream dump;
    objectOf(member)->print(dump);
    expected += "    Member[" + std::to_string(position++) + "] = " + dump.str() + "\n";
  }
  std::ostringstream printed;
  archive->print(printed);
  EXPECT_EQ(printed.str(), expected);
}

TEST_F(ArchiveFile, MakeSymbolsTracesTheIndex) {
  writeFile(cDir.file("t.lib"), libraryBytes({{"a.o", objectDefining({"_a", "_a_name_of_20_chars"})}}));
  std::unique_ptr<Archive> archive = readLibrary(cDir.file("t.lib"));
  ASSERT_TRUE(archive);
  // The setting outlasts this statement, so it is turned off again below to keep the trace out of
  // later tests. The library is read before, so its first indexing is not traced.
  Debug("Archive::makeSymbols", 1);
  Printed printed = printedBy([&] { archive->makeSymbols(); });
  Debug("Archive::makeSymbols", 0);
  // Short names are padded on the left, while a name longer than the padding is printed whole
  // behind the indent.
  EXPECT_EQ(printed.output, "  Symbols: \n"
                            "               '_a' -> a.o\n"
                            "    '_a_name_of_20_chars' -> a.o\n"
                            "\n");
}

TEST_F(ArchiveFile, CopiesHoldCopiesOfTheMembers) {
  writeFile(cDir.file("c.lib"), libraryBytes({{"a.o", objectDefining({"_a"})}, {"b.o", objectDefining({"_b"})}}));
  std::unique_ptr<Archive> archive = readLibrary(cDir.file("c.lib"));
  ASSERT_TRUE(archive);
  Archive copy(*archive);
  EXPECT_EQ(copy.cFileName, archive->cFileName);
  EXPECT_EQ(memberNames(copy), memberNames(*archive));
  EXPECT_EQ(indexOf(copy), indexOf(*archive));

  Archive target;
  target.cMemberList = {member(objectDefining({"_z"}), "z.o")};
  // Assignment adds the source's members behind those already held: z.o stays first and a.o and
  // b.o follow. The index must cover all three, with the positions of the added members moved up
  // by one.
  target = *archive;
  EXPECT_EQ(target.cFileName, archive->cFileName);
  EXPECT_EQ(memberNames(target), (std::vector<std::string>{"z.o", "a.o", "b.o"}));
  EXPECT_EQ(indexOf(target).size(), 3u);
  const Archive& same = target;
  // Assigning a library to itself must change nothing; if the members were added here too, there
  // would be six.
  target = same;
  EXPECT_EQ(target.cMemberList.size(), 3u);
  // Objects in memory are copied; members in the file are read from it when
  // the library they were read with is gone.
  Archive again(target);
  EXPECT_NE(again.cMemberList[0].object(), target.cMemberList[0].object());
  EXPECT_EQ(writtenBytes(*again.cMemberList[0].object()), writtenBytes(*target.cMemberList[0].object()));
  // The library that b.o was first read with is gone, but the copy of a copy must still be able to
  // read it from the file.
  archive.reset();
  std::unique_ptr<Coff> b(again.getCoff("_b"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->cFileName, "b.o");
}

// The window over the file moves, grows and meets the file's end at every
// step of the reader; whatever its size, the read is the same.
TEST_F(ArchiveFile, ANarrowWindowReadsWhatAWholeReadDoes) {
  CoffBuilder large;
  large.addSection({".text", STYP_TEXT, std::string(5000, '\x5A')});
  large.addSymbol({"_large_function_name", 0, 1, 0, C_EXT});
  CoffBuilder stripped;
  stripped.addSection({".udata", STYP_BSS, "", 4});
  const std::string strippedBytes = stripped.build().bytes;
  const std::string good = objectDefining({"_g", "_a_long_definition"}, 7);
  // The mix covers sound libraries, a duplicate definition, trailing bytes, objects cut short or
  // lacking their string table, a header without its object and a broken magic. Failures have to
  // be the same at any window size too, messages included.
  const std::string libraries[] = {
      libraryBytes({{"a.o", good}, {"b.o", objectDefining({"_g", "_b"})}, {"c.o", objectDefining({})}}),
      libraryBytes({{"small.o", good}, {"large.o", large.build().bytes}, {"after.o", objectDefining({"_z"})}}),
      libraryBytes({{"m.o", good}}) + std::string(279, 'x'),
      libraryBytes({{"m.o", good}, {"s.o", strippedBytes.substr(0, strippedBytes.size() - 4)}}),
      libraryBytes({{"m.o", good}, {"s.o", strippedBytes}}),
      libraryBytes({{"m.o", good}, {"cut.o", good.substr(0, good.size() - 1)}}),
      libraryBytes({{"m.o", good}}) + memberHeader("junk.o", 0, 40),
      "!<arch>\n",
      "!<arc",
  };
  std::string path = cDir.file("w.lib");
  for (const std::string& bytes : libraries) {
    writeFile(path, bytes);
    Archive::setReadWindowForTests(0);
    const std::string whole = readingOf(path);
    // The sizes lie around the reader's units: 1 and 5 are smaller than the magic, 281 is one more
    // than a header, and 700 must grow for the 5000-byte section, which 6000 can hold at once.
    for (std::size_t window : {1, 5, 64, 281, 700, 6000}) {
      Archive::setReadWindowForTests(window);
      EXPECT_EQ(readingOf(path), whole) << "window " << window << ", library of " << bytes.size() << " bytes";
    }
  }
}

// The reader follows an object's pointers to the end of the file, beyond the
// object's own length; reading the member again takes all those bytes. One
// that points far beyond is kept in memory instead.
TEST_F(ArchiveFile, AMemberIsReadAgainFromAllTheBytesItPointsAt) {
  CoffBuilder builder;
  builder.addSection({".text", STYP_TEXT, "\x01\x02"});
  builder.addSymbol({"_defined_behind_a_gap", 0, 1, 0, C_EXT});
  const CoffBuilder::Image image = builder.build();
  const std::string prefix = image.bytes.substr(0, image.symbolTable);
  const std::string tables = image.bytes.substr(image.symbolTable);
  // Near: 100 bytes lie between the sections and the symbol table, and the
  // library ends there, fewer than a header's bytes behind the object's length.
  std::string near = prefix + std::string(100, '\xEE') + tables;
  // Offset 8 of a COFF file header is the pointer to the symbol table, moved here by the 100
  // filler bytes. The object's computed length leaves the gap out, so the tables end 100 bytes
  // behind it.
  CoffBuilder::putU32(near, 8, image.symbolTable + 100);
  // Far: the next member, of more than 4 KiB, lies inside the object, whose
  // tables follow that member at the end of the file.
  CoffBuilder large;
  large.addSection({".text", STYP_TEXT, std::string(6000, '\x5A')});
  large.addSymbol({"_large", 0, 1, 0, C_EXT});
  const std::string next = memberHeader("next.o", 0, 0) + large.build().bytes;
  // The filler stands where the tables would be, so the object's computed length ends exactly
  // where the header of next.o begins. The real tables come after that member, which puts them at
  // image.bytes.size() + next.size().
  std::string far = prefix + std::string(tables.size(), '\xEE') + next + tables;
  CoffBuilder::putU32(far, 8, static_cast<uint32_t>(image.bytes.size() + next.size()));
  for (bool isFar : {false, true})
    for (std::size_t window : {0, 300, 400}) {
      const std::string& bytes = isFar ? far : near;
      writeFile(cDir.file("gap.lib"), "!<arch>\n" + memberHeader("gap.o", 0, bytes.size()) + bytes);
      Archive::setReadWindowForTests(window);
      std::unique_ptr<Archive> archive = readLibrary(cDir.file("gap.lib"));
      ASSERT_TRUE(archive);
      EXPECT_EQ(memberNames(*archive),
                (isFar ? std::vector<std::string>{"gap.o", "next.o"} : std::vector<std::string>{"gap.o"}));
      EXPECT_EQ(archive->cMemberList.front().size(), image.bytes.size());
      // An object held in memory has a pointer here; one that is read again from the file when
      // needed has none.
      EXPECT_EQ(archive->cMemberList.front().object() != nullptr, isFar);
      Printed printed;
      std::unique_ptr<Coff> coff;
      printed = printedBy([&] { coff.reset(archive->getCoff("_defined_behind_a_gap")); });
      EXPECT_EQ(printed.output, "");
      ASSERT_TRUE(coff) << "window " << window;
      // Writing lays the object out afresh, so the gap is gone and the bytes equal those of the
      // image before its tables were moved.
      EXPECT_EQ(writtenBytes(*coff), image.bytes);
    }
}

// The file stays open; a member read again from a file that no longer holds
// it is reported, and nothing is made of it.
TEST_F(ArchiveFile, AMemberThatTheFileNoLongerHoldsIsReported) {
  const std::string path = cDir.file("changing.lib");
  writeFile(path, libraryBytes({{"a.o", objectDefining({"_a"}, 1)}, {"b.o", objectDefining({"_b"}, 2)}}));
  std::unique_ptr<Archive> archive = readLibrary(path);
  ASSERT_TRUE(archive);
  // Rewritten in place: a shorter file, and another time stamp for a.o.
  writeFile(path, libraryBytes({{"a.o", objectDefining({"_a"}, 9)}}));
  // The new a.o is as long as the old one and sound in itself, so only the library reports it:
  // what is there now, with time stamp 9, is not the member that was read with time stamp 1.
  Printed printed = printedBy([&] { EXPECT_EQ(archive->getCoff("_a"), nullptr); });
  EXPECT_EQ(printed.output, "Error - Could not build member 'a.o' in library file '" + path + "'. \n");
  printed = printedBy([&] { EXPECT_EQ(archive->getCoff("_b"), nullptr); });
  EXPECT_EQ(printed.output, "Error - Coff file 'b.o' could not read file header.\n"
                            "Error - Could not build member 'b.o' in library file '" + path + "'. \n");
  // Writing needs the members from the file as well, so it stops at a.o with a single error and
  // leaves the file as it stands.
  printed = printedBy([&] { EXPECT_FALSE(archive->write()); });
  EXPECT_EQ(printed.errors, 1);
  EXPECT_EQ(readFile(path), libraryBytes({{"a.o", objectDefining({"_a"}, 9)}}));
}

// A definition whose name the string table lacks ends the program when the
// index is built, after the reports of the definitions before it.
TEST_F(ArchiveFile, ADefinitionWithoutItsNameEndsTheProgramInItsTurn) {
  CoffBuilder unnamed;
  unnamed.addSection({".text", STYP_TEXT, "\x01\x02"});
  unnamed.addSymbol({"_twice", 0, 1, 0, C_EXT});
  // The name is longer than 8 characters and so lives in the string table; a shorter one would be
  // stored in the symbol itself and could not go missing.
  uint32_t lost = unnamed.addSymbol({"_a_name_that_goes_missing", 0, 1, 0, C_EXT});
  CoffBuilder::Image image = unnamed.build();
  std::string bytes = image.bytes;
  // For a long name, the second four bytes of the symbol hold the offset in the string table; 9999
  // lies far behind its end.
  CoffBuilder::putU32(bytes, image.symbolOffset(lost) + 4, 9999);
  const std::string path = cDir.file("unnamed.lib");
  writeFile(path, libraryBytes({{"first.o", objectDefining({"_twice"})}, {"u.o", bytes}}));
  for (std::size_t window : {0, 64}) {
    Archive::setReadWindowForTests(window);
    // Reading builds the index, and the lost name ends the process there, which is why this runs
    // in a child.
    RunResult run = runInChild([&] { readLibrary(path); });
    EXPECT_EQ(run.status, 255);
    // The child starts with the parent's error count and adds two, one for the duplicate and one
    // for the lost name. The parent's own count does not change, so it can be read after the child
    // has ended.
    EXPECT_EQ(run.output, "Error - Symbol '_twice' has multiple external definitions.\n"
                          "Error - Unable to find symbol name in string table.\n"
                          "Errors    : " + std::to_string(Error::errors() + 2) + "\n\n");
  }
}

} // namespace

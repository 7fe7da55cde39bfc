// The debug dumps of the records and of a whole image, as text.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Cod.h"
#include "CodBytes.h"

namespace {

// The records, the directory and the whole image print themselves to a stream; dump catches that
// output in a string, which the tests compare character for character, blanks and line breaks
// included. The small records and the directory are checked against text spelled out here, with
// values at and beyond their limits. The image test then builds its expected text from dumps of
// its parts, so it checks headings and order and leaves the wording of each record to the tests
// before it.
template <class Printable> std::string dump(const Printable& item) {
  std::ostringstream out;
  item.print(out);
  return out.str();
}

// Expected hex text of a block of 512 zero bytes: 16 rows of 32 bytes, each row 8 groups of 4
// bytes.
std::string zeroBlockDump() {
  // Two digits a byte, a blank before every fourth, a line break after the
  // blank before every 32nd, and a final line break.
  std::string line;
  for (int group = 0; group < 8; ++group)
    line += "00000000 ";
  std::string text;
  // Rows 0 to 14 keep the blank after their last group, 73 characters with the line break. No
  // group follows row 15, so its blank is cut off and it has 72.
  for (int row = 0; row < 16; ++row)
    text += row < 15 ? line + "\n" : line.substr(0, line.size() - 1) + "\n";
  return text;
}

TEST(Dump, Records) {
  // A valid record with type 46, the number that the first row prints as <address>. It also serves
  // as the base for badType, which then differs in its type alone.
  LongSymbol longSymbol;
  longSymbol.NameLen = 4;
  longSymbol.Name = "main";
  longSymbol.Type = 46;
  longSymbol.Value = 0x10;
  LongSymbol badType = longSymbol;
  // A type below zero must get the text <bad type> and must not be used to look up a name.
  badType.Type = -1;
  // Type 152 is one more than bit_7, which a row below prints as 151. It is put into the member
  // after construction, so the record is otherwise an ordinary one.
  Symbol badSymbol("x", SymbolType::bit_7, 0);
  badSymbol.SymbolType = 152;
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Names of a Symbol are set right in 12 columns, so the 12-character name has only the one fixed
  // blank before it. Negative 16-bit values print as signed decimals, but as four hex digits where
  // the field is an address: -1 gives 0xffff. The address 1 of a DebugMsg is expected as
  // 0x01000000, its stored bytes in file order, while the address 0x10 of a LocalGroup prints as
  // 0x00000010.
  const Row rows[] = {
      {"Symbol", dump(Symbol("main", SymbolType::address, 16)),
       "Symbol:    NameLen=  4,  Name=         main,  SymbolType= 46,  SymbolValue=  16, <address>\n\n"},
      {"Symbol of 12 characters", dump(Symbol("abcdefghijkl", SymbolType::bit_7, -300)),
       "Symbol:    NameLen= 12,  Name= abcdefghijkl,  SymbolType=151,  SymbolValue=-300, <bit_7>\n\n"},
      {"Symbol of a bad type", dump(badSymbol),
       "Symbol:    NameLen=  1,  Name=            x,  SymbolType=152,  SymbolValue=   0, <bad type>\n\n"},
      {"SourceName", dump(SourceName("a.asm")), "SourceName:    FileNameLen=  5,  FileName=a.asm\n"},
      {"LineInfo", dump(LineInfo(1, 0x80, 12, 0x20)),
       "LineInfo:    FileNum=  1,  Flags=0x80,  Line=   12,  CodeAddress=0x0020\n"},
      {"LineInfo with negative fields", dump(LineInfo(-1, 0x02, -1, -1)),
       "LineInfo:    FileNum= -1,  Flags=0x02,  Line=   -1,  CodeAddress=0xffff\n"},
      {"MemoryMap", dump(MemoryMap(0x20, static_cast<int16_t>(0xFFFF))),
       "MemoryMap:    Start=0x0020,  Last=0xffff\n"},
      {"LongSymbol", dump(longSymbol),
       "LongSymbol:    NameLen=  4,  Type= 46,  Value=0x00000010,  Name= main, <address>\n\n"},
      {"LongSymbol of a negative type", dump(badType),
       "LongSymbol:    NameLen=  4,  Type= -1,  Value=0x00000010,  Name= main, <bad type>\n\n"},
      {"DebugMsg", dump(DebugMsg(1, 'W', 2, "hi")),
       "DebugMsg:    Address=0x01000000,  Type=  W,  MsgLen=  2,  Msg= hi\n"},
      {"LocalGroup", dump(LocalGroup(0x10, 0x20, {Symbol("i", SymbolType::local, 3)})),
       "LocalGroup----{\n   StartAddr=0x00000010,  EndAddr=0x00000020\n"
       "Symbol:    NameLen=  1,  Name=            i,  SymbolType=137,  SymbolValue=   3, <local>\n\n"
       "}----LocalGroup\n\n"},
      {"Block", dump(Block()), "Block: --sizeof(Block)=512\n" + zeroBlockDump() + "\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.text, row.expected) << row.name;
}

// Index entries are listed only when they are not zero, negative ones included; the other fields
// are listed even when zero or empty. CodType is never set here, so its 1 comes from the
// constructor.
TEST(Dump, Directory) {
  Directory directory;
  directory.Index[3] = 7;
  directory.Index[127] = -2;
  setText(directory.SourceLen, directory.Source, "out/prog.cod");
  directory.DateLen = 7;
  // Seven characters fill the Date field, with no room for a terminating zero, so the dump has to
  // go by the length.
  std::memcpy(directory.Date, "05Mar26", 7);
  directory.Time = 1430;
  directory.NoticeLen = -3; // a length byte read from a file
  std::memcpy(directory.Notice, "junk", 4);
  // The dump must stop at the 8 bytes of Processor although the length says 12, or it would run on
  // into the fields behind it. Likewise the -3 above must give an empty Notice, even though the
  // field holds text.
  directory.ProcessorLen = 12; // longer than the field
  std::memcpy(directory.Processor, "K14-0011", 8);
  directory.NextDir = 1;
  directory.Spare[0] = static_cast<char>(0xFF);
  directory.Spare[41] = 5;
  // Spare prints as 42 signed numbers, each followed by a blank, the last one too: the byte 0xFF
  // as -1, then 40 zeros, then 5.
  std::string spare = "-1 ";
  for (int i = 1; i < 41; ++i)
    spare += "0 ";
  spare += "5 ";
  EXPECT_EQ(dump(directory), "Directory: \n"
                             "   Index[3]=7\n"
                             "   Index[127]=-2\n"
                             "   SourceLen=12\n"
                             "   Source=out/prog.cod\n"
                             "   DateLen=7\n"
                             "   Date=05Mar26\n"
                             "   Time=1430\n"
                             "   VersionLen=0\n"
                             "   Version=\n"
                             "   CompilerLen=0\n"
                             "   Compiler=\n"
                             "   NoticeLen=-3\n"
                             "   Notice=\n"
                             "   SymTab=0\n"
                             "   SymEnd=0\n"
                             "   NamTab=0\n"
                             "   NamEnd=0\n"
                             "   LineTab=0\n"
                             "   LineEnd=0\n"
                             "   AddrSize=0\n"
                             "   HighAddr=0\n"
                             "   NextDir=1\n"
                             "   MemMapOfs=0\n"
                             "   MemMapEnd=0\n"
                             "   LocalVars=0\n"
                             "   LocalEnd=0\n"
                             "   CodType=1\n"
                             "   ProcessorLen=12\n"
                             "   Processor=K14-0011\n"
                             "   LSymTab=0\n"
                             "   LSymEnd=0\n"
                             "   MessTab=0\n"
                             "   MessEnd=0\n"
                             "   Spare=" + spare + "\n");
}

// Headings belong to the elements of the vectors, so an image whose vectors are empty prints no
// heading either.
TEST(Dump, EmptyImagePrintsNothing) { EXPECT_EQ(dump(Cod()), ""); }

// Sections in a fixed order, each numbered group counting its own vector.
TEST(Dump, ImageSectionsInOrder) {
  Cod cod;
  cod.cDirectory.resize(2);
  cod.cSymbols.push_back(Symbol("s", SymbolType::address, 1));
  cod.cSourceNames.push_back(SourceName("f.c"));
  // Only page 1 gets a line; the heading of page 0 is still expected, with nothing under it. The
  // memory map does the same with page 1 empty.
  cod.cLineInfoTable.resize(2);
  cod.cLineInfoTable[1].push_back(LineInfo(0, 0x80, 4, 2));
  cod.cMemoryMapList.resize(2);
  cod.cMemoryMapList[0].push_back(MemoryMap(0, 1));
  LongSymbol longSymbol;
  longSymbol.NameLen = 1;
  longSymbol.Name = "s";
  longSymbol.Type = 46;
  longSymbol.Value = 1;
  cod.cLongSymbols.push_back(longSymbol);
  cod.cLocalGroups.push_back(LocalGroup(1, 2, {}));
  cod.cDebugMsgs.push_back(DebugMsg(3, 'a', 1, "m"));
  cod.cRawDataMap.resize(2);
  // Slot 9 is filled before slot 2, yet the dump lists 2 first: code blocks come in ascending slot
  // order, not in order of insertion.
  cod.cRawDataMap[1][9] = Block();
  cod.cRawDataMap[1][2] = Block();

  // This order is not that of the blocks in a file: here the local groups follow the long symbols,
  // and the code blocks come last instead of right behind the directories.
  std::string expected = "Directory[0]=\n" + dump(cod.cDirectory[0]) + "Directory[1]=\n" + dump(cod.cDirectory[1]) +
                         dump(cod.cSymbols.front()) + dump(cod.cSourceNames.front()) + "LineInfoTable[0]=\n" +
                         "LineInfoTable[1]=\n" + dump(cod.cLineInfoTable[1].front()) + "MemoryMapList[0]=\n" +
                         dump(cod.cMemoryMapList[0].front()) + "MemoryMapList[1]=\n" + dump(longSymbol) +
                         dump(cod.cLocalGroups.front()) + dump(cod.cDebugMsgs.front()) + "RawDataMap[0]=\n" +
                         "RawDataMap[1]=\n" + "Code Index=2\n" + dump(Block()) + "Code Index=9\n" + dump(Block());
  EXPECT_EQ(dump(cod), expected);
}

} // namespace

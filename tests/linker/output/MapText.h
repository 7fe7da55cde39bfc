#ifndef OSTREL_TESTS_LINKER_OUTPUT_MAPTEXT_H
#define OSTREL_TESTS_LINKER_OUTPUT_MAPTEXT_H

// The fixed lines of a map file, as the map-file rules lay them out.

#include <string>

// The banner, the creation line with the date as ctime gives it, and the
// headings of the section table.
inline std::string mapTop(const std::string& created) {
  return "OSTREL 3.10, Linker\n"
         "Linker Map File - Created " +
         created +
         "\n"
         "\n"
         "                                 Section Info\n"
         "                  Section       Type    Address   Location Size(Bytes)\n"
         "                ---------  ---------  ---------  ---------  ---------\n";
}

const std::string kUsageTop = "\n"
                              "\n"
                              "\n"
                              "                              Program Memory Usage \n"
                              "                               Start         End      \n"
                              "                           ---------   ---------      \n";
const std::string kSymbolHeadings =
    "                     Name    Address   Location    Storage File                     \n"
    "                ---------  ---------  ---------  --------- ---------                \n";
const std::string kByName = "\n\n\n                              Symbols - Sorted by Name\n" + kSymbolHeadings;
const std::string kByAddress = "\n\n\n                              Symbols - Sorted by Address\n" + kSymbolHeadings;

#endif

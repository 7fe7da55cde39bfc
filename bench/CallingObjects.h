#ifndef OSTREL_BENCH_CALLINGOBJECTS_H
#define OSTREL_BENCH_CALLINGOBJECTS_H

// The objects of a large link: each of n objects calls functions of two other
// objects and two members of a library of kMembers (see link_objects.cpp for
// what each holds), and the command file that places them.

#include <cstdio>
#include <sstream>
#include <string>

namespace calling {

const int kMembers = 2000;

inline std::string hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Object k of n: functions f<k>a and f<k>b, 32 words each.
inline std::string objectDescription(int k, int n) {
  const std::string id = std::to_string(k);
  const std::string nextA = "f" + std::to_string((k + 1) % n) + "a";
  const std::string nextB = "f" + std::to_string((k + 7) % n) + "b";
  const std::string libA = "lib" + std::to_string((2 * k) % kMembers);
  const std::string libB = "lib" + std::to_string((2 * k + 1) % kMembers);
  std::ostringstream d;
  // A line entry for the first four words of each function: a section of the
  // executable holds at most 65,535, which 8,000 objects nearly fill.
  int line = 1;
  int wordsOfFunction = 0;
  auto word = [&](unsigned value, const std::string& relocation = std::string()) {
    d << "  word " << hex4(value);
    if (wordsOfFunction++ < 4)
      d << " line " << line++;
    d << (relocation.empty() ? "" : " " + relocation) << "\n";
  };
  auto function = [&](const std::string& name, const std::string& initialised, const std::string& uninitialised,
                      const std::string& callee, const std::string& member, int firstLabel) {
    d << "function " << name << " global calls " << callee << " " << member << "\n";
    wordsOfFunction = 0;
    word(0x0100, "MOVLB " + initialised);
    word(0x5100, "F " + initialised); // MOVF f,W,BANKED
    word(0x0100, "MOVLB " + uninitialised);
    word(0x6F00, "F " + uninitialised); // MOVWF f,BANKED
    for (int label = firstLabel; label < firstLabel + 3; ++label) {
      d << "label l" << id << "_" << label << "\n";
      for (int i = 0; i < 6; ++i)
        word(0x0000); // NOP
    }
    word(0xEC00, "CALL " + callee);
    word(0xF000, "CALL2 " + callee);
    word(0xEC00, "CALL " + member);
    word(0xF000, "CALL2 " + member);
    for (int i = 0; i < 5; ++i)
      word(0x0000);
    word(0x0012); // RETURN
  };
  d << "processor K16E-172\nsource obj" << id << ".src\n";
  d << "section .code code\n";
  function("f" + id + "a", "d" + id + "_0", "u" + id + "_0", nextA, libA, 0);
  function("f" + id + "b", "d" + id + "_2", "u" + id + "_2", nextB, libB, 3);
  d << "section .idata idata\n";
  d << "label d" << id << "_0 global\nlabel d" << id << "_1\n  data " << hex4(k).substr(2) << "\n";
  d << "label d" << id << "_2 global\nlabel d" << id << "_3\n  data 2A\n";
  d << "section .udata udata\n";
  d << "label u" << id << "_0 global\nlabel u" << id << "_1\n  space 1\n";
  d << "label u" << id << "_2 global\nlabel u" << id << "_3\n  space 1\n";
  d << "extern " << nextA << " " << nextB << " " << libA << " " << libB << "\n";
  return d.str();
}

inline std::string memberDescription(int j) {
  const std::string id = std::to_string(j);
  std::ostringstream d;
  d << "processor K16E-172\nsource lib" << id << ".src\n"
    << "section .code_lib code\n"
    << "function lib" << id << " global\n"
    << "  word 0100 line 1 MOVLB w" << id << "\n"
    << "  word 2B00 line 2 F w" << id << "\n" // INCF f,F,BANKED
    << "  word 0012 line 3\n"
    << "section .udata_lib udata\n"
    << "label w" << id << " global\n  space 2\n";
  return d.str();
}


inline const char* const kCommands =
    "CODEPAGE   NAME=vectors START=0x0    END=0x17     PROTECTED\n"
    "CODEPAGE   NAME=program START=0x18   END=0x1FFFFF\n"
    "ACCESSBANK NAME=access  START=0x0    END=0x5F\n"
    "DATABANK   NAME=gpr     START=0x60   END=0xFEFF\n"
    "ACCESSBANK NAME=sfr     START=0xFF60 END=0xFFFF   PROTECTED\n"
    "STACK SIZE=0x100\n";

} // namespace calling

#endif

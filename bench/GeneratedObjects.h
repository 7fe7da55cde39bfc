#ifndef OSTREL_BENCH_GENERATEDOBJECTS_H
#define OSTREL_BENCH_GENERATEDOBJECTS_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ObjectDescription.h"

// Objects of the benchmarks, written from plain-text descriptions by the
// example object generator; a file that cannot be written ends the benchmark.
inline void writeObject(const std::string& text, const std::string& path) {
  std::istringstream in(text);
  Coff object = objgen::buildObject(objgen::readDescription(path, in), path);
  if (!object.write()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// The smallest object a link takes: a function main of one instruction, which
// loops on itself (2800, GOTO main), at line 1 of its source.
inline std::string loopingMainObject(const std::string& processor, const std::string& word,
                                     const std::string& text) {
  return "processor " + processor + "\nsource main.src\nsection .code code\nfunction main global\n  word " + word +
         " line 1 " + text + "\n";
}

// The directory of the running benchmark, where the programs were built.
inline std::string programDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

#endif

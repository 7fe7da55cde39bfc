/*
 * Moves a directory between its fields and one stored block. visitFields hands the fields in order
 * to a Storer or Loader, which picks an overload by field type and advances its own pointer, so
 * offsets follow from order and sizes alone. The constructors and assignment take the same route,
 * and an INVARIANT checks that each walk covers exactly one block.
 */
#include "Directory.h"

#include <cstddef>
#include <cstring>

#include "Block.h"
#include "ByteOrder.h"
#include "Invariant.h"
#include "TextField.h"

namespace {

// Every field in stored order; store, load and the size check walk this one
// list, so the byte offsets cannot drift apart between them.
template <class DirectoryRef, class Visitor>
void visitFields(DirectoryRef& d, Visitor& visit) {
  // Index takes 128 * 2 = 256 bytes, so SourceLen is at offset 256, Source at 257 to 319 and
  // DateLen at 320.
  visit(d.Index);
  visit(d.SourceLen);
  visit(d.Source);
  visit(d.DateLen);
  visit(d.Date);
  visit(d.Time);
  visit(d.VersionLen);
  visit(d.Version);
  visit(d.CompilerLen);
  visit(d.Compiler);
  visit(d.NoticeLen);
  visit(d.Notice);
  visit(d.SymTab);
  visit(d.SymEnd);
  visit(d.NamTab);
  visit(d.NamEnd);
  visit(d.LineTab);
  visit(d.LineEnd);
  // This single byte at offset 438 puts HighAddr at the odd offset 439. A compiler may pad the
  // object in memory there, so the fields cannot be copied as one run of bytes.
  visit(d.AddrSize);
  visit(d.HighAddr);
  visit(d.NextDir);
  visit(d.MemMapOfs);
  visit(d.MemMapEnd);
  visit(d.LocalVars);
  visit(d.LocalEnd);
  visit(d.CodType);
  visit(d.ProcessorLen);
  visit(d.Processor);
  visit(d.LSymTab);
  visit(d.LSymEnd);
  visit(d.MessTab);
  visit(d.MessEnd);
  // Spare starts at 470 and its 42 bytes end the block at 512. A field added before it has to be
  // taken out of Spare, or the size check fails.
  visit(d.Spare);
}

struct Storer {
  unsigned char* at;
  void operator()(const int16_t& value) {
    storeLittle16(at, value);
    at += 2;
  }
  void operator()(const int8_t& value) { *at++ = static_cast<unsigned char>(value); }
  // Taking the array by reference keeps its length N, so the whole field is copied, with no
  // terminator added or expected.
  template <std::size_t N> void operator()(const char (&text)[N]) {
    std::memcpy(at, text, N);
    at += N;
  }
  // Goes value by value so that each one passes through storeLittle16 and the stored byte order
  // does not depend on the host.
  template <std::size_t N> void operator()(const int16_t (&values)[N]) {
    for (int16_t value : values)
      (*this)(value);
  }
};

struct Loader {
  const unsigned char* at;
  void operator()(int16_t& value) {
    value = loadLittle16(at);
    at += 2;
  }
  void operator()(int8_t& value) { value = static_cast<int8_t>(*at++); }
  template <std::size_t N> void operator()(char (&text)[N]) {
    std::memcpy(text, at, N);
    at += N;
  }
  template <std::size_t N> void operator()(int16_t (&values)[N]) {
    for (int16_t& value : values)
      (*this)(value);
  }
};

} // namespace

Directory::Directory() {
  static const unsigned char zeros[Block::Size] = {};
  load(zeros);
  // Set after load, which would overwrite it with 0.
  CodType = 1;
}

Directory::Directory(const Directory& other) { init(other); }

Directory& Directory::operator=(const Directory& other) {
  if (&other != this)
    init(other);
  return *this;
}

// Copies by way of the stored form, so only fields listed in visitFields are carried over.
void Directory::init(const Directory& other) {
  unsigned char bytes[Block::Size];
  other.store(bytes);
  load(bytes);
}

void Directory::store(unsigned char* at) const {
  Storer storer{at};
  visitFields(*this, storer);
  INVARIANT(storer.at == at + Block::Size);
}

void Directory::load(const unsigned char* at) {
  Loader loader{at};
  visitFields(*this, loader);
  INVARIANT(loader.at == at + Block::Size);
}

namespace {

void printNumber(std::ostream& os, const char* name, int value) {
  os << "   " << name << "=" << value << '\n';
}

template <std::size_t N>
void printText(std::ostream& os, const char* lengthName, int8_t length, const char* name,
               const char (&text)[N]) {
  printNumber(os, lengthName, length);
  os << "   " << name << "=" << fieldText(length, text, N) << '\n';
}

} // namespace

void Directory::print(std::ostream& os) const {
  os << "Directory: " << '\n';
  for (int k = 0; k < IndexEntries; ++k) {
    // A negative entry is printed too, though the reader treats it as a slot without code.
    if (Index[k] != 0)
      os << "   Index[" << k << "]=" << Index[k] << '\n';
  }
  printText(os, "SourceLen", SourceLen, "Source", Source);
  printText(os, "DateLen", DateLen, "Date", Date);
  printNumber(os, "Time", Time);
  printText(os, "VersionLen", VersionLen, "Version", Version);
  printText(os, "CompilerLen", CompilerLen, "Compiler", Compiler);
  printText(os, "NoticeLen", NoticeLen, "Notice", Notice);
  printNumber(os, "SymTab", SymTab);
  printNumber(os, "SymEnd", SymEnd);
  printNumber(os, "NamTab", NamTab);
  printNumber(os, "NamEnd", NamEnd);
  printNumber(os, "LineTab", LineTab);
  printNumber(os, "LineEnd", LineEnd);
  printNumber(os, "AddrSize", AddrSize);
  printNumber(os, "HighAddr", HighAddr);
  printNumber(os, "NextDir", NextDir);
  printNumber(os, "MemMapOfs", MemMapOfs);
  printNumber(os, "MemMapEnd", MemMapEnd);
  printNumber(os, "LocalVars", LocalVars);
  printNumber(os, "LocalEnd", LocalEnd);
  printNumber(os, "CodType", CodType);
  printText(os, "ProcessorLen", ProcessorLen, "Processor", Processor);
  printNumber(os, "LSymTab", LSymTab);
  printNumber(os, "LSymEnd", LSymEnd);
  printNumber(os, "MessTab", MessTab);
  printNumber(os, "MessEnd", MessEnd);
  os << "   Spare=";
  // The cast through signed char prints numbers instead of characters, with the same sign on
  // platforms where char is unsigned.
  for (char byte : Spare)
    os << static_cast<int>(static_cast<signed char>(byte)) << ' ';
  os << '\n';
}

#ifndef OSTREL_COFF_COFFPIECE_H
#define OSTREL_COFF_COFFPIECE_H

#include <cstdint>
#include <memory>
#include <string>

#include "Coff.h"

// The object reader on a piece of a file's bytes that may stop short of the
// file's end: a library is read through a window that moves over the file,
// and its members are read again later from just the bytes they looked at.
//
// A read that succeeds on a piece gives the object that it would give on all
// of the file's bytes from the piece's start on. A read that fails on a piece
// that stops short, for want of bytes beyond it, says so and reports nothing:
// the caller gives it a larger piece.
struct CoffPiece {
  const char* bytes;
  uint64_t size;
  bool reachesFileEnd;    // no byte of the file follows the piece
  uint64_t sectionBudget; // what the sections may take from the file; the piece's size in a plain read
};

struct CoffPieceRead {
  std::unique_ptr<Coff> coff; // null after a failure
  bool wantsMore = false;     // failed for bytes beyond the piece; nothing was reported
  uint64_t reach = 0;         // the bytes from the piece's start that the read looked at
};

CoffPieceRead readCoffPiece(const CoffPiece& piece, const std::string& name);

#endif

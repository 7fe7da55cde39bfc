#ifndef OSTREL_COD_DEBUGMSG_H
#define OSTREL_COD_DEBUGMSG_H

#include <cstdint>
#include <ostream>
#include <string>

class Block;

// A debug message tied to a program-memory address. Stored as the address
// (little-endian), Type, MsgLen and the text, 6 + MsgLen bytes.
class DebugMsg {
public:
  DebugMsg();
  // Address is held with its four bytes reversed; the stored field holds the
  // plain address again.
  DebugMsg(int32_t address, char type, int8_t msgLen, const std::string& msg);
  DebugMsg(const DebugMsg& other);
  DebugMsg& operator=(const DebugMsg& other);
  void init(const DebugMsg& other);

  int storedSize() const;
  // MsgLen must be 1 to 127 and at least the text's length.
  void store(unsigned char* at) const;

  static void maker(const Block& block, void (*hook)(void* context, DebugMsg& record), void* context);
  void print(std::ostream& os) const;

  int32_t Address;
  char Type;
  int8_t MsgLen;
  std::string Msg;
};

#endif

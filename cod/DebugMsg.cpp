/*
 * Converts debug messages between records and their packed form in a block. The address is held
 * byte-swapped in memory: the constructor and maker swap it on the way in, and store swaps it
 * back.
 */
#include "DebugMsg.h"

#include <cstring>
#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "Invariant.h"
#include "StringHelpers.h"

DebugMsg::DebugMsg() : Address(0), Type(0), MsgLen(0) {}

// An address of 0x00001234 is held as 0x34120000.
DebugMsg::DebugMsg(int32_t address, char type, int8_t msgLen, const std::string& msg)
    : Address(static_cast<int32_t>(swapBytes(static_cast<uint32_t>(address)))), Type(type),
      MsgLen(msgLen), Msg(msg) {}

DebugMsg::DebugMsg(const DebugMsg& other) { init(other); }

DebugMsg& DebugMsg::operator=(const DebugMsg& other) {
  if (&other != this)
    init(other);
  return *this;
}

void DebugMsg::init(const DebugMsg& other) {
  Address = other.Address;
  Type = other.Type;
  MsgLen = other.MsgLen;
  Msg = other.Msg;
}

// Counts MsgLen, not the text: a 4-character text with MsgLen 10 takes 16 bytes.
int DebugMsg::storedSize() const { return 6 + MsgLen; }

void DebugMsg::store(unsigned char* at) const {
  // A MsgLen of 0 would read back as the end of the block's records, and a longer text would
  // overrun the stored size.
  INVARIANT(MsgLen >= 1 && Msg.size() <= static_cast<std::size_t>(MsgLen));
  storeLittle32(at, static_cast<int32_t>(swapBytes(static_cast<uint32_t>(Address))));
  at[4] = static_cast<unsigned char>(Type);
  at[5] = static_cast<unsigned char>(MsgLen);
  // Pads a short text with zeros; maker takes the first zero as its end.
  std::memset(at + 6, 0, static_cast<std::size_t>(MsgLen));
  std::memcpy(at + 6, Msg.data(), Msg.size());
}

void DebugMsg::maker(const Block& block, void (*hook)(void*, DebugMsg&), void* context) {
  int offset = 0;
  while (Block::Size - offset >= 6) {
    const unsigned char* at = block.Bytes + offset;
    int length = static_cast<int8_t>(at[5]);
    // The zero fill after the last record stops the walk here, as does a length byte of 0x80 or
    // more, which is negative when signed.
    if (length <= 0 || offset + 6 + length > Block::Size)
      break;
    DebugMsg record;
    record.Address = static_cast<int32_t>(swapBytes(static_cast<uint32_t>(loadLittle32(at))));
    record.Type = static_cast<char>(at[4]);
    record.MsgLen = static_cast<int8_t>(length);
    const void* zero = std::memchr(at + 6, 0, static_cast<std::size_t>(length));
    std::size_t characters = zero != nullptr ? static_cast<const unsigned char*>(zero) - (at + 6)
                                             : static_cast<std::size_t>(length);
    record.Msg.assign(reinterpret_cast<const char*>(at + 6), characters);
    offset += 6 + length;
    hook(context, record);
  }
}

void DebugMsg::print(std::ostream& os) const {
  os << "DebugMsg: " << "   Address=" << std::setw(10) << hexPrint(static_cast<uint32_t>(Address), 4)
     << ",  Type=" << std::setw(3) << Type << ",  MsgLen=" << std::setw(3) << static_cast<int>(MsgLen)
     << ",  Msg= " << Msg << '\n';
}

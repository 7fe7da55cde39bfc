#ifndef OSTREL_LINKER_DRIVER_PARSERCLIENT_H
#define OSTREL_LINKER_DRIVER_PARSERCLIENT_H

#include <cstdint>
#include <string>

#include "Memory.h"
#include "SectionDesc.h"
#include "StackDesc.h"

// What the command line and the linker command files describe reaches the
// link through these operations. Each returns true when it accepts its value;
// false rejects it, with the message left in err, and the parser then ends the
// program with that message. Values are the parser's temporaries: a client
// keeps its own copies.
class ParserClient {
public:
  virtual bool AddMinHeapSize(uint32_t size, std::string& err) = 0;
  virtual bool AddMapFile(const std::string& name, std::string& err) = 0;
  virtual bool AddOutputFile(const std::string& name, std::string& err) = 0;
  virtual bool AddObjectFile(const std::string& name, std::string& err) = 0;
  virtual bool AddLibraryFile(const std::string& name, std::string& err) = 0;
  virtual bool AddCodePage(const Memory& region, std::string& err) = 0;
  virtual bool AddDataBank(const Memory& region, std::string& err) = 0;
  virtual bool AddShareBank(const Memory& region, std::string& err) = 0;
  virtual bool AddAccessBank(const Memory& region, std::string& err) = 0;
  virtual bool AddSectionDesc(const SectionDesc& section, std::string& err) = 0;
  virtual bool AddStackDesc(const StackDesc& stack, std::string& err) = 0;
  virtual bool AddLibPath(const std::string& directory, std::string& err) = 0;
  virtual bool AddStrip(bool strip, std::string& err) = 0;

protected:
  // No client is deleted through this interface.
  ~ParserClient() = default;
};

#endif

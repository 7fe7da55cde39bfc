#ifndef OSTREL_FOUNDATION_DATA_H
#define OSTREL_FOUNDATION_DATA_H

#include <cstdint>
#include <ostream>

// An owned byte buffer of exactly its length: no spare capacity, no sharing.
class Data {
public:
  Data();
  Data(uint32_t n, const char* src);
  explicit Data(uint32_t n);
  Data(const Data& other);
  ~Data();
  Data& operator=(const Data& other);

  unsigned char* bytes() { return cBytes; }
  const unsigned char* bytes() const { return cBytes; }
  uint32_t size() const { return cLength; }
  void append(const Data& other);
  void print(std::ostream& os) const;

private:
  uint32_t cLength;
  unsigned char* cBytes;
};

#endif

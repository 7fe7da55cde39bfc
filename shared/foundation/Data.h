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
  // Moves hand the storage over, so large section contents are not copied
  // on their way through containers.
  Data(Data&& other) noexcept;
  ~Data();
  Data& operator=(const Data& other);
  Data& operator=(Data&& other) noexcept;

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

#ifndef OSTREL_LINKER_DRIVER_SECTIONDESC_H
#define OSTREL_LINKER_DRIVER_SECTIONDESC_H

#include <ostream>
#include <string>

// A SECTION directive: the section it places, and the program-memory region
// (ROM) and/or the data-memory region (RAM) it names. Checks nothing itself.
class SectionDesc {
public:
  SectionDesc() = default;
  SectionDesc(const std::string& name, const std::string& loadMemory, const std::string& runMemory)
      : cName(name), cLoadMemory(loadMemory), cRunMemory(runMemory) {}

  std::string getName() const { return cName; }
  std::string getLoadMemory() const { return cLoadMemory; }
  std::string getRunMemory() const { return cRunMemory; }

  // Records are one per section: only the names take part.
  bool operator<(const SectionDesc& other) const { return cName < other.cName; }
  bool operator==(const SectionDesc& other) const { return cName == other.cName; }

  void print(std::ostream& os) const;

private:
  std::string cName;
  std::string cLoadMemory;
  std::string cRunMemory;
};

#endif

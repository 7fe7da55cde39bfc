#ifndef OSTREL_LINKER_ALLOCATION_SECTIONMAPS_H
#define OSTREL_LINKER_ALLOCATION_SECTIONMAPS_H

#include <map>
#include <string>

// Look-ups in the Linker's maps by section name that add no entry: a name
// that a map lacks reads as false, 0 or the unknown type.

inline bool isSet(const std::map<std::string, bool>& flags, const std::string& name) {
  std::map<std::string, bool>::const_iterator flag = flags.find(name);
  return flag != flags.end() && flag->second;
}

template <class Value> Value valueOf(const std::map<std::string, Value>& values, const std::string& name) {
  typename std::map<std::string, Value>::const_iterator value = values.find(name);
  return value == values.end() ? Value() : value->second;
}

#endif

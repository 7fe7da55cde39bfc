#ifndef OSTREL_FOUNDATION_DEBUG_H
#define OSTREL_FOUNDATION_DEBUG_H

#include <map>
#include <string>

// A named trace switch. Nothing turns a switch on in a program run, so traces
// never reach a program's visible output.
class Debug {
public:
  explicit Debug(const std::string& name);
  Debug(const std::string& name, int value);
  explicit operator bool() const;
  static void cleanup();

private:
  static std::map<std::string, int>& registry();
  std::string cSwitchName;
};

#endif

#ifndef OSTREL_PLATFORM_CLOCK_H
#define OSTREL_PLATFORM_CLOCK_H

#include <ctime>
#include <string>

namespace platform {

// The current time. Tests may fix it; no program can.
std::time_t now();
void setClockForTests(std::time_t fixed);
void clearClockForTests();

struct CalendarTime {
  int year;    // e.g. 2026
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;
  int minute;
  int second;
  int weekday; // 0 Sunday to 6 Saturday
};
CalendarTime localCalendar(std::time_t stamp);
const char* monthName(int month);    // "Jan" .. "Dec"
// "Www Mmm dd hh:mm:ss yyyy" in local time, English names, no line end.
std::string ctimeText(std::time_t stamp);

} // namespace platform

#endif

/*
 * Gives the current time, real or fixed by a test, and turns a time stamp into local calendar
 * fields and text. A separate flag marks the clock as fixed, so 0 is a usable fixed time.
 */
#include "Clock.h"

#include <cstdio>

namespace platform {

namespace {

bool gClockFixed = false;
std::time_t gFixedClock = 0;

const char* weekdayName(int weekday) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return (weekday >= 0 && weekday <= 6) ? names[weekday] : "???";
}

} // namespace

std::time_t now() { return gClockFixed ? gFixedClock : std::time(nullptr); }
void setClockForTests(std::time_t fixed) {
  gClockFixed = true;
  gFixedClock = fixed;
}
void clearClockForTests() { gClockFixed = false; }

CalendarTime localCalendar(std::time_t stamp) {
  struct tm parts {};
  // A stamp that cannot be converted becomes the epoch in UTC, so callers still get valid fields.
  if (::localtime_r(&stamp, &parts) == nullptr) {
    stamp = 0;
    ::gmtime_r(&stamp, &parts);
  }
  // struct tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
  return CalendarTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, parts.tm_sec, parts.tm_wday};
}

const char* monthName(int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return (month >= 1 && month <= 12) ? names[month - 1] : "???";
}

std::string ctimeText(std::time_t stamp) {
  CalendarTime t = localCalendar(stamp);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", weekdayName(t.weekday),
                monthName(t.month), t.day, t.hour, t.minute, t.second, t.year);
  return text;
}

} // namespace platform

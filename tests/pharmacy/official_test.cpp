// The collection date.
#include <gtest/gtest.h>

#include "pharmacy/pharmacy_official.h"

namespace velmora {
namespace {

using pharmacy_official::collected_date;

// A time with an offset is moved to Korean time, nine hours ahead of UTC, before its date is
// taken: 15:30Z becomes 00:30 on the next day, while 14:59:59Z is still 23:59:59 on the same day.
// A time without an offset keeps its date. Text that can't be converted is cut to ten characters,
// not bytes, and null, empty, zero and false give an empty text.
TEST(CollectedDate, Table) {
  struct Case {
    Json value;
    const char* date;
  } cases[] = {
      {"2024-03-01T15:30:00Z", "2024-03-02"},
      {"2024-03-01 14:59:59Z", "2024-03-01"},
      {"2024-03-01T15:00:00.123456Z", "2024-03-02"},
      {"2024-03-01T15:30:00+09:00", "2024-03-01"},
      {"2024-12-31T20:00:00-05:00", "2025-01-01"},
      {"20240301T150000Z", "2024-03-02"},
      {"2024-03-01T23:59:59", "2024-03-01"},
      {"2024-03-01", "2024-03-01"},
      {"not-a-date-at-all", "not-a-date"},
      {20240301123, "2024030112"},
      {nullptr, ""},
      {"", ""},
      {0, ""},
      {false, ""},
      // Beyond the calendar's last day: cut, never an error.
      {"9999-12-31T20:00:00+00:00", "9999-12-31"},
      {"0001-01-01T00:00:00+10:00", "0001-01-01"},
      {"2024-02-30T00:00:00Z", "2024-02-30"},
      {"2024-03-01T24:00:00Z", "2024-03-01"},
      {"2024-03-01T10:00+0900", "2024-03-01"},
      {"2024-02-28T15:00:00Z", "2024-02-29"},
      {"２０２４-03-01T15:30:00Z", "２０２４-03-01"},
      {"가나다라마바사아자차카", "가나다라마바사아자차"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(collected_date(c.value), c.date) << c.value;
}

}  // namespace
}  // namespace velmora

// What a user reads of a failure: the program's Korean sentences, never a
// library's or the system's own words, which go to the log.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/errors.h"
#include "foundation/user_message.h"

namespace velmora {
namespace {

struct Shown {
  std::string text;
  std::string log;
};

template <class F>
Shown capture(F&& show) {
  ::testing::internal::CaptureStderr();
  std::string text = show();
  return {text, ::testing::internal::GetCapturedStderr()};
}

TEST(UserMessageTest, OnlyTheProgramsKoreanSentencesAreShown) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    const char* own;  // nullptr: none of its own
  };
  const Case cases[] = {
      {"value error", std::make_exception_ptr(ValueError("글자 크기를 확인하세요.")),
       "글자 크기를 확인하세요."},
      {"value error with a part name",
       std::make_exception_ptr(ValueError("엑셀 파일의 XML이 올바르지 않습니다: xl/a.xml")),
       "엑셀 파일의 XML이 올바르지 않습니다: xl/a.xml"},
      {"a parser's English as a value error",
       std::make_exception_ptr(ValueError("Port number was not a decimal number")), nullptr},
      {"knowledge error", std::make_exception_ptr(KnowledgeError("서버 응답 크기를 초과했습니다.")),
       "서버 응답 크기를 초과했습니다."},
      {"our sentence as an OS error",
       std::make_exception_ptr(OsError("설치할 디스크 공간이 부족합니다.")),
       "설치할 디스크 공간이 부족합니다."},
      {"strerror with a Korean folder name",
       std::make_exception_ptr(OsError("Permission denied: '/home/김약사/설정.json'", 13)),
       nullptr},
      {"an HTTP status", std::make_exception_ptr(HttpError("HTTP Error 503", 503)), nullptr},
      {"SQLite", std::make_exception_ptr(DatabaseError("file is not a database", 26)), nullptr},
      {"ICU", std::make_exception_ptr(RuntimeError("U_ILLEGAL_ARGUMENT_ERROR")), nullptr},
      {"a std:: exception", std::make_exception_ptr(std::runtime_error("한국어라도 출처 모름")),
       nullptr},
      {"an empty text", std::make_exception_ptr(OsError("")), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& failure) {
      const auto own = own_sentence(failure);
      EXPECT_EQ(own.has_value(), c.own != nullptr);
      if (c.own && own) {
        EXPECT_EQ(*own, c.own);
      }
      const Shown shown = capture([&] { return user_message(failure, "저장하지 못했습니다."); });
      EXPECT_EQ(shown.text, c.own ? c.own : "저장하지 못했습니다.");
      // What the user does not read is in the log, with what they read.
      if (c.own) {
        EXPECT_EQ(shown.log, "");
      } else {
        EXPECT_NE(shown.log.find("저장하지 못했습니다."), std::string::npos) << shown.log;
        EXPECT_NE(shown.log.find(failure.what()), std::string::npos) << shown.log;
      }
    }
  }
}

TEST(UserMessageTest, ALeadTakesTheSentenceOrStandsAlone) {
  const std::string lead = "검색하지 못했습니다. 다시 시도해 주세요. ";
  EXPECT_EQ(
      capture([&] { return message_after(lead, ValueError("검색 요청이 너무 큽니다.")); }).text,
      lead + "검색 요청이 너무 큽니다.");
  const Shown alone = capture([&] {
    return message_after(lead, std::runtime_error("[json.exception.out_of_range.403] key "
                                                  "'total' not found"));
  });
  EXPECT_EQ(alone.text, "검색하지 못했습니다. 다시 시도해 주세요.");
  EXPECT_NE(alone.log.find("key 'total' not found"), std::string::npos) << alone.log;
  // A line break after the lead goes too; a failure that is no exception
  // has no sentence either.
  EXPECT_EQ(capture([] {
              return message_after("설명을 불러오지 못했습니다.\n", std::make_exception_ptr(7));
            }).text,
            "설명을 불러오지 못했습니다.");
}

// A library's words behind one of our sentences go with the error, for the
// log only: the report form "<Kind>: <message>" never holds them.
TEST(UserMessageTest, ALibrarysDetailReachesOnlyTheLog) {
  const ValueError refused("엑셀 파일이 아니거나 손상되었습니다.", "libzip: Not a zip archive");
  EXPECT_EQ(refused.describe(), "ValueError: 엑셀 파일이 아니거나 손상되었습니다.");
  const Shown shown = capture([&] { return message_after("가져오기 실패: ", refused); });
  EXPECT_EQ(shown.text, "가져오기 실패: 엑셀 파일이 아니거나 손상되었습니다.");
  EXPECT_EQ(shown.log,
            "velmora: 가져오기 실패: 엑셀 파일이 아니거나 손상되었습니다. (ValueError: 엑셀 파일이 "
            "아니거나 손상되었습니다. / libzip: Not a zip archive)\n");
}

}  // namespace
}  // namespace velmora

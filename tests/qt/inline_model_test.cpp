// The candidate popup's texts and keys, without a window.
#include "qt/desktop_modern_inline_model.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input_policy/input_policy.h"

namespace velmora::desktop_modern_inline {
namespace {

// Counts copies, not bytes: 140 copies of a Korean syllable are 140 code points but 420 bytes in
// UTF-8, which tells a limit in code points from one in bytes.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

// The personal flag is what gives a row its arrow caption and its line count; rows without it show
// their display text and category.
Json phrase(const std::string& shortcut, const std::string& body) {
  return {{"display", body}, {"shortcut", shortcut}, {"personal", true}};
}

TEST(InlineRowText, CaptionsAndDetailLines) {
  struct Case {
    const char* name;
    Json row;
    RowText expected;
  };
  const std::string a140 = repeat("가", 140);
  // The limit of 140 applies to the joined body, not to the shortcut and arrow before it. The
  // separator counts: 60 + 3 + 77 is exactly 140 and stays whole. A third line adds an ellipsis
  // even to a short body, while the line count still covers the full text.
  const Case cases[] = {
      {"three lines: two joined, then an ellipsis",
       phrase("복약", "하루 세 번\n식후 30분\n물과 함께"),
       {"복약 → 하루 세 번 / 식후 30분…", "내 문장 · 3줄"}},
      {"one long line is cut at 140 code points",
       phrase("긴", repeat("가", 150)),
       {"긴 → " + a140 + "…", "내 문장 · 1줄"}},
      {"two lines joining to exactly 140 code points keep no ellipsis",
       phrase("딱", repeat("나", 60) + "\n" + repeat("다", 77)),
       {"딱 → " + repeat("나", 60) + " / " + repeat("다", 77), "내 문장 · 2줄"}},
      {"CR LF, a final break and U+2028 split lines the Unicode way",
       phrase("줄", "첫째\r\n둘째\u2028셋째\n"),
       {"줄 → 첫째 / 둘째…", "내 문장 · 3줄"}},
      {"a phrase without shortcut",
       {{"display", "본문"}, {"personal", true}},
       {" → 본문", "내 문장 · 1줄"}},
      {"a pharmacy row shows its category",
       {{"display", "타이레놀정500밀리그램"}, {"category", "해열진통제"}},
       {"타이레놀정500밀리그램", "해열진통제"}},
      {"an empty category shows nothing",
       {{"display", "타이레놀"}, {"category", ""}},
       {"타이레놀", std::nullopt}},
      {"a dictionary row as it comes, even over 140 code points",
       {{"display", repeat("라", 150)}},
       {repeat("라", 150), std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_text(c.row), c.expected) << c.name;
  }
}

TEST(InlineHeadingAndFooter, FollowRoleAcceptKeyAndFailedSave) {
  EXPECT_EQ(heading_text({{"role", "pharmacist"}}, 3), "약사용 자동완성 · 3개");
  EXPECT_EQ(heading_text({{"role", "physician"}}, 10), "의사용 자동완성 · 10개");
  // Without a role the heading is the physician's, and a count of zero is still written out.
  EXPECT_EQ(heading_text(Json::object(), 0), "의사용 자동완성 · 0개");

  // The first entry doubles as the default: a request without accept_key must give the same hint.
  const std::pair<const char*, const char*> hints[] = {
      {"selected-enter", "↑ ↓로 고른 뒤 Enter   Esc 닫기 · 휠로 더 보기"},
      {"enter", "Enter로 확정   Esc 닫기 · 휠로 더 보기"},
      {"tab-enter", "Tab / Enter로 확정   Esc 닫기 · 휠로 더 보기"},
      {"click", "마우스로 후보 클릭   Esc 닫기 · 휠로 더 보기"},
  };
  for (auto [key, hint] : hints)
    EXPECT_EQ(footer_text({{"accept_key", key}}, ""), hint) << key;
  EXPECT_EQ(footer_text(Json::object(), ""), hints[0].second);
  const std::string failed = "크기 설정을 저장하지 못했습니다. 자동완성 글자 크기를 확인하세요.";
  // The failure message replaces the whole hint, whatever the accept key.
  EXPECT_EQ(footer_text({{"accept_key", "enter"}}, failed), failed);
}

TEST(InlineAppearance, ReadsSizeDimensionsAndScale) {
  EXPECT_EQ(appearance(Json::object()), (Appearance{nullptr, Json::array(), 100}));
  // Null and an empty array both mean that no dimensions were saved, and both read as an empty
  // array, so the two compare equal.
  for (const Json& empty : {Json(nullptr), Json::array()}) {
    Appearance read = appearance({{"popup_size", "small"}, {"popup_dimensions", empty}});
    EXPECT_EQ(read.size, "small");
    EXPECT_EQ(read.dimensions, Json::array());
  }
  EXPECT_EQ(appearance({{"popup_size", "custom"}, {"popup_dimensions", {600, 300}}}).dimensions,
            Json::array({600, 300}));
  EXPECT_EQ(appearance({{"font_scale", 110}}).scale_percent(), 110);
  // The popup's own scale wins over the general one: 110 and 90 together give 90.
  EXPECT_EQ(appearance({{"font_scale", 110}, {"popup_font_scale", 90}}).scale_percent(), 90);
  // A saved size makes the appearance differ, so a dragged geometry no longer applies.
  EXPECT_NE(appearance({{"popup_size", "medium"}}), appearance({{"popup_size", "custom"}}));
}

TEST(InlineFontControls, PixelSizesAndSteps) {
  // Indexed in step with FONT_SIZES, so it needs one entry for each of that table's. Neighbouring
  // steps may share a pixel size, as 14 and 16 do here.
  const int expected[] = {12, 13, 14, 14, 15, 16, 16, 17, 18, 20};
  for (std::size_t i = 0; i < input_policy::FONT_SIZES.size(); ++i) {
    const int percent = input_policy::FONT_SIZES[i].percent;
    EXPECT_EQ(controls_font_px(percent), expected[i]) << percent;
    // The step index must lead back to the entry the percent came from, since the font buttons
    // move by steps.
    EXPECT_EQ(font_step_index(percent), static_cast<int>(i));
  }
  // The search text spans the end of one rule and the start of the next, so even a space added
  // between them makes this fail.
  EXPECT_NE(controls_style(16).find("font-size:16px; font-weight:700; }QPushButton:hover"),
            std::string::npos);
}

TEST(InlineRowSignature, ChangesWithContentWidthAndScaleOnly) {
  const std::vector<Json> rows = {{{"display", "타이레놀"}, {"category", "해열"}},
                                  phrase("복약", "식후 30분")};
  // The signature tells whether the row widgets still fit what is to be shown. Equal input must
  // give an equal value, and a small change, 100 to 105 or 400 to 398, a different one.
  const RowSignature base = row_signature(100, 400, rows);
  EXPECT_EQ(base, row_signature(100, 400, rows));
  EXPECT_NE(base, row_signature(105, 400, rows));
  EXPECT_NE(base, row_signature(100, 398, rows));
  // Changes go into a copy, so rows still matches base.
  std::vector<Json> other = rows;
  other[0]["category"] = "진통";
  EXPECT_NE(base, row_signature(100, 400, other));
  // Members the popup never shows do not force a rebuild.
  other = rows;
  // The copy was reset first, so the added member is its one difference from rows.
  other[0]["score"] = 3;
  EXPECT_EQ(base, row_signature(100, 400, other));
}

}  // namespace
}  // namespace velmora::desktop_modern_inline

/*
 * Lets the user step through numbered pages or type a page number, and passes the wanted page to
 * action. The pager does not move itself: page changes only when present receives a result. Pages
 * count from 0 in the code and from 1 in the number box.
 */
#include "window/desktop_modern_pager.h"

#include "foundation/errors.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {
namespace {

int whole_number(const Json& result, const char* key) {
  const auto found = result.find(key);
  if (found == result.end() || !found->is_number_integer())
    throw ValueError(std::string("page result without ") + key);
  return found->get<int>();
}

}  // namespace

QString page_caption(int pages) {
  QString digits = QString::number(pages);
  // Sets commas from the right: 1234567 becomes 1234,567 and then 1,234,567. The digit test keeps
  // a comma from following a minus sign.
  for (int at = digits.size() - 3; at > 0 && digits[at - 1].isDigit(); at -= 3)
    digits.insert(at, ',');
  return "/ " + digits + "쪽";
}

CatalogPager::CatalogPager(std::function<void(int)> action) : action_(std::move(action)) {
  previous = button(
      "이전", [this] { action_(page - 1); }, "quiet");
  previous->setAccessibleName("이전 쪽");
  number = new QSpinBox;
  number->setRange(1, 1);
  // Without this, typing 12 would request page 1 before the 2 is typed.
  number->setKeyboardTracking(false);
  number->setButtonSymbols(QAbstractSpinBox::NoButtons);
  number->setAlignment(Qt::AlignCenter);
  number->setAccessibleName("이동할 쪽 번호");
  number->setToolTip("쪽 번호를 입력하고 Enter를 누르면 이동합니다.");
  connect(number, &QSpinBox::valueChanged, this,
          [this](int value) { guarded("the page number", [&] { action_(value - 1); }); });
  caption = label("/ 1쪽", "muted");
  next = button(
      "다음", [this] { action_(page + 1); }, "quiet");
  next->setAccessibleName("다음 쪽");

  QBoxLayout* row = box(this, 0, 8, true);
  row->addWidget(previous);
  row->addStretch();
  row->addWidget(number);
  row->addWidget(caption);
  row->addStretch();
  row->addWidget(next);
  hide();
}

void CatalogPager::loading() {
  show();
  setEnabled(false);
}

void CatalogPager::present(const Json& result) {
  // Both numbers are read before anything changes, so a bad result throws and leaves the shown
  // page as it was.
  const int shown = whole_number(result, "page");
  const int count = whole_number(result, "pages");
  page = shown;
  pages = count;
  {
    // Setting the range or value would otherwise emit valueChanged and request a page again.
    const QSignalBlocker quiet(number);
    number->setRange(1, pages);
    number->setValue(page + 1);
  }
  caption->setText(page_caption(pages));
  previous->setEnabled(page > 0);
  // With 3 pages the last is page 2, and 2 + 1 < 3 is false, so the button is off there.
  next->setEnabled(page + 1 < pages);
  number->setEnabled(pages > 1);
  setEnabled(true);
  show();
}

}  // namespace velmora::desktop_modern

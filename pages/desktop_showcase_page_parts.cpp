/*
 * Builds the newspaper heading and the clickable product picture from the shared kit and style
 * code. masthead() adds its rows to the given column and returns the title label, while
 * product_picture() returns a button without a parent for the caller to place. Neither keeps state
 * between calls.
 */
#include "pages/desktop_showcase_page_parts.h"

#include <QFrame>
#include <QHBoxLayout>

#include "pages/desktop_showcase_page.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "showcase/product_showcase_constants.h"

namespace velmora::desktop_showcase {

QLabel* masthead(QBoxLayout* column, bool pending) {
  QBoxLayout* target = column;
  // The holder gives the open form its own spacing of 6; the pending form puts its rows straight
  // into the caller's column and takes that column's spacing.
  if (!pending) {
    auto* holder = new QWidget;
    target = desktop_modern::box(holder, 0, 6);
    column->addWidget(holder);
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(readable("벨모라", "pressEyebrow"), 1);
  // Plain labels: a wrapping one would get no width beside the stretch.
  row->addWidget(pending ? desktop_modern::label("공사 중", "pressStatus")
                         : desktop_modern::label("진료실·약국을 위한 쇼핑", "pressEyebrow"));
  target->addLayout(row);
  QLabel* title = readable(QString::fromUtf8(product_showcase::TITLE.data()),
                           pending ? "pressMasthead" : "pressShopMasthead");
  title->setAlignment(Qt::AlignCenter);
  target->addWidget(title);
  QLabel* subtitle = readable("진료실과 약국에 필요한 제품을 한곳에서", "pressSubtitle");
  subtitle->setAlignment(Qt::AlignCenter);
  target->addWidget(subtitle);
  auto* rule = new QFrame;
  rule->setObjectName("newsDoubleRule");
  rule->setFixedHeight(7);
  target->addWidget(rule);
  return title;
}

QPushButton* product_picture(const ShowcaseProduct& row, bool detail,
                             std::function<void()> action,
                             desktop_showcase_images::PhotoQueue*) {
  auto* picture = new QPushButton;
  picture->setObjectName("shopPicture");
  picture->setFlat(true);
  picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  const bool image = !row.image.empty() || row._image_entry;
  // A row without an image gets a lower box: 76 instead of 176 on a card, 120 instead of 260 in
  // the detail.
  picture->setFixedHeight(detail ? (image ? 260 : 120) : (image ? 176 : 76));
  picture->setIcon(desktop_modern_style::icon(row.section == "medicines" ? "pill" : "shop", "#204fd2"));
  picture->setIconSize({40, 40});
  if (action) {
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(row.demo ? "사진을 누르면 예시 판매처 화면으로 이동합니다."
                                 : "사진을 누르면 판매처 상품 페이지로 이동합니다.");
    // The button is also the connection's context, so the stored action goes away with it.
    QObject::connect(picture, &QPushButton::clicked, picture, [action] { action(); });
  } else {
    picture->setFocusPolicy(Qt::NoFocus);
  }
  return picture;
}

}  // namespace velmora::desktop_showcase

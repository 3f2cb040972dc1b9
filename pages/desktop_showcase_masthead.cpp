/*
 * Builds the wrapping text labels and the title block at the head of a showcase page. masthead
 * first picks the layout to fill, then adds the same parts to it from top to bottom; besides that
 * choice, pending changes only the status text and the label kinds.
 */
#include "pages/desktop_showcase_masthead.h"

#include <QFrame>
#include <QSizePolicy>
#include <QWidget>

#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "showcase/product_showcase_constants.h"

namespace velmora::desktop_showcase {
namespace dm = desktop_modern;

QLabel* readable(const QString& text, const QString& kind) {
  QLabel* line = dm::label(text, kind, true);
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return line;
}

QLabel* masthead(QBoxLayout* column, bool pending) {
  QBoxLayout* target = column;
  if (!pending) {
    auto* container = new QWidget;
    column->addWidget(container);
    target = dm::box(container, 0, 6);
  }
  QBoxLayout* top = dm::box(nullptr, 0, 8, true);
  // The name takes the spare width through its stretch of 1, so the status beside it keeps its own
  // width.
  top->addWidget(readable("벨모라", "pressEyebrow"), 1);
  top->addWidget(pending ? dm::label("공사 중", "pressStatus")
                         : dm::label("진료실·약국을 위한 쇼핑", "pressEyebrow"));
  target->addLayout(top);

  // The length is passed along, so TITLE needs no terminating zero.
  QLabel* title = readable(QString::fromUtf8(product_showcase::TITLE.data(),
                                             static_cast<int>(product_showcase::TITLE.size())),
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

}  // namespace velmora::desktop_showcase

#pragma once
// The showcase's shared pieces used by both pages: the newspaper masthead
// and the product picture.
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "showcase/qt/desktop_showcase_images_queue.h"
#include "showcase/showcase_product.h"

namespace velmora::desktop_showcase {

// Adds the masthead to column; returns its title label. pending: the
// coming-soon form.
QLabel* masthead(QBoxLayout* column, bool pending = false);

// A product's picture button: a click runs action when there is one.
QPushButton* product_picture(const ShowcaseProduct& row, bool detail,
                             std::function<void()> action,
                             desktop_showcase_images::PhotoQueue* photos);

}  // namespace velmora::desktop_showcase

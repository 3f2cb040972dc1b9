#pragma once
// The edition's showcase makers: the open showcase, fed by the window's
// showcase sync, or its coming-soon page while the showcase is closed.
#include <functional>

#include "qt/edition_pages.h"

namespace velmora::desktop_showcase {

// makers with its showcase, coming-soon and is_open entries filled. home is
// the coming-soon page's way to the start page (the window's navigate).
edition_pages::PageMakers with_shop_makers(edition_pages::PageMakers makers,
                                           std::function<void(QWidget& window)> home);

}  // namespace velmora::desktop_showcase

#pragma once
// The photo downloads of the running program: each one through a new
// showcase Transport on the knowledge service's current address.
#include "showcase/desktop_showcase_images.h"

namespace velmora::desktop_showcase_images {

// Fetches "files/<sha256>" from service_url(), read afresh for every photo;
// no address, or one the transport refuses, fails that download only.
PhotoFetch service_fetch();

}  // namespace velmora::desktop_showcase_images

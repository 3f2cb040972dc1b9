#include "showcase/desktop_showcase_images_service.h"

#include "showcase/showcase_updates_sync.h"

namespace velmora::desktop_showcase_images {

PhotoFetch service_fetch() {
  return [](const std::string& path, std::size_t maximum) {
    const showcase_updates::Transport transport(showcase_updates::service_url());
    // Asked without an entity tag, so a body always comes back.
    return transport.get(path, maximum).value_or(std::string());
  };
}

}  // namespace velmora::desktop_showcase_images

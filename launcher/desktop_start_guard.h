#pragma once
// The last step of the desktop start: no start while an update installs,
// one instance per session, then the Qt desktop with the single-instance
// mark held until it has ended.
#include <functional>

namespace velmora::desktop_app {

inline constexpr const char16_t* UPDATING_MUTEX = u"Local\\VelmoraPharmacistUpdating";
inline constexpr const char16_t* INSTANCE_MUTEX = u"Local\\VelmoraPharmacist";

// Returns when a start notice was closed or when run has returned; a failure
// of run passes on after the mark is released.
void main(const std::function<void()>& run);

}  // namespace velmora::desktop_app

#pragma once
// System-wide named mutexes used as "this name is held" markers between
// processes of the same user; the name lives while any holder keeps it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::platform {

class NamedMutex {
 public:
  // Creates the name or joins its holders; OsError when the system refuses.
  static NamedMutex create(std::string_view name);
  // Joins an existing name; nullopt when nobody holds it.
  static std::optional<NamedMutex> open(std::string_view name);

  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  // True when create found the name already held by someone.
  bool already_existed() const { return existed_; }

 private:
  NamedMutex(std::intptr_t handle, bool existed) : handle_(handle), existed_(existed) {}
  void release() noexcept;

  std::intptr_t handle_ = -1;
  bool existed_ = false;
};

}  // namespace velmora::platform

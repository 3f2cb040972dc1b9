#pragma once
// Failures of std::filesystem reach callers as the project's OsError, which is
// what they catch for files, devices and disk space.
#include <filesystem>
#include <utility>

#include "foundation/errors.h"

namespace velmora::file_errors {

template <typename Work>
decltype(auto) as_os_errors(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::filesystem::filesystem_error& error) {
    throw OsError(error.what(), error.code().value());
  }
}

}  // namespace velmora::file_errors

#pragma once
// Stands for a local knowledge database this edition does not have; its
// error kinds are the plain database interface's, distinct from the cipher engine's.
#include "foundation/errors.h"

namespace velmora::local_database {

class Error : public velmora::Error {
 public:
  using velmora::Error::Error;
  const char* kind() const noexcept override { return "Error"; }
};
class DatabaseError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "DatabaseError"; }
};
class OperationalError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
  const char* kind() const noexcept override { return "OperationalError"; }
};

// Never opens anything: always OperationalError "서버판에는 PC 사전이 없습니다.".
template <typename... Args>
[[noreturn]] void connect(Args&&...);
[[noreturn]] void connect_any();

template <typename... Args>
void connect(Args&&...) {
  connect_any();
}

}  // namespace velmora::local_database

#pragma once
// The failure kinds the behaviour depends on. A catch names the kinds it
// handles; kind() gives the fixed name used where a text shows "<Kind>: <message>".
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  // detail: a library's own words behind the message, for the log only.
  Error(const std::string& message, std::string detail)
      : std::runtime_error(message), detail_(std::move(detail)) {}
  virtual const char* kind() const noexcept { return "Error"; }
  // "<Kind>: <message>", the form reports and status files record.
  std::string describe() const { return std::string(kind()) + ": " + what(); }
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string detail_;
};

// Bad input or a refusal: one complete sentence for the user.
class ValueError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ValueError"; }
};

class RuntimeError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "RuntimeError"; }
};

class KeyError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "KeyError"; }
};

class TypeError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "TypeError"; }
};

class AssertionError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "AssertionError"; }
};

// Files, devices, processes and system calls. errno_value is 0 when unknown.
class OsError : public Error {
 public:
  explicit OsError(const std::string& message, int errno_value = 0)
      : Error(message), errno_value_(errno_value) {}
  const char* kind() const noexcept override { return "OSError"; }
  int errno_value() const noexcept { return errno_value_; }
  bool not_found() const noexcept;

 private:
  int errno_value_;
};

class FileNotFoundError : public OsError {
 public:
  explicit FileNotFoundError(const std::string& message);
  const char* kind() const noexcept override { return "FileNotFoundError"; }
};

class HttpError : public OsError {
 public:
  HttpError(const std::string& message, int status) : OsError(message), status_(status) {}
  const char* kind() const noexcept override { return "HTTPError"; }
  int status() const noexcept { return status_; }

 private:
  int status_;
};

class TimeoutError : public OsError {
 public:
  using OsError::OsError;
  const char* kind() const noexcept override { return "TimeoutError"; }
};

// Failures of the knowledge service, already turned into a Korean sentence.
class KnowledgeError : public OsError {
 public:
  using OsError::OsError;
  const char* kind() const noexcept override { return "KnowledgeError"; }
};

// Failures reported by the database engine.
class DatabaseError : public Error {
 public:
  explicit DatabaseError(const std::string& message, int code = 0) : Error(message), code_(code) {}
  const char* kind() const noexcept override { return "DatabaseError"; }
  int code() const noexcept { return code_; }

 private:
  int code_;
};

class OperationalError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
  const char* kind() const noexcept override { return "OperationalError"; }
};

// An OsError from the current errno, with the system's own message.
[[noreturn]] void throw_os_error(const std::string& context, int errno_value);

}  // namespace velmora

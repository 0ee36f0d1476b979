// The outcome of a call of the library API: a value, or a status and a
// one-line message that names the file and what is wrong. No call of the
// API throws; a caller that wants exceptions (the Python binding) makes
// them from the status.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace rtx::api {

enum class Status {
  ok,
  not_found,      // a file the call needs does not exist or cannot be opened
  invalid,        // a file or an argument breaks its rules (the message says which)
  too_large,      // the case holds more components or properties than the module takes
  out_of_memory,  // memory ran out (the host's heap could not give what the readers asked)
  failed,         // anything else (an internal fault)
};

// The name of a status, for messages: "ok", "not found", "invalid",
// "too large", "out of memory", "failed".
inline const char* status_name(Status s) {
  switch (s) {
    case Status::ok:
      return "ok";
    case Status::not_found:
      return "not found";
    case Status::invalid:
      return "invalid";
    case Status::too_large:
      return "too large";
    case Status::out_of_memory:
      return "out of memory";
    case Status::failed:
      break;
  }
  return "failed";
}

template <class T>
class Result {
 public:
  static Result success(T value) {
    Result r;
    r.value_ = std::move(value);
    return r;
  }
  static Result failure(Status status, std::string message) {
    Result r;
    r.status_ = status == Status::ok ? Status::failed : status;
    r.message_ = std::move(message);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  Status status() const { return status_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

  // The value; only when ok().
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  const T& operator*() const& { return *value_; }

 private:
  Result() = default;
  std::optional<T> value_;
  Status status_ = Status::ok;
  std::string message_;
};

}  // namespace rtx::api

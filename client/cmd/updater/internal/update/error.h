#pragma once

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

namespace update {

// A failure travels as a value; each layer prefixes its own short text, so the
// final text reads outermost first, like "下载制品: open /x: no such file or directory".
class Error final {
public:
    enum class Kind { none, generic, deadline, notExist };

    Error() = default;
    explicit Error(std::string text, Kind kind = Kind::generic) : text_(std::move(text)), kind_(kind) {}

    [[nodiscard]] explicit operator bool() const { return kind_ != Kind::none; }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool isNotExist() const { return kind_ == Kind::notExist; }
    [[nodiscard]] bool isDeadline() const { return kind_ == Kind::deadline; }

private:
    std::string text_;
    Kind kind_ = Kind::none;
};

// "prefix: inner"; the inner error's kind stays reachable.
[[nodiscard]] Error wrap(const std::string& prefix, const Error& inner);
// An operating-system failure in the form "op path: reason".
[[nodiscard]] Error sysError(const std::string& op, const std::string& path, int err);
[[nodiscard]] std::string errnoText(int err);

// printf-style formatting for the fixed message texts.
[[nodiscard]] std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

template <typename T>
class Result final {
public:
    Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const { return v_.index() == 0; }
    [[nodiscard]] T& value() { return std::get<0>(v_); }
    [[nodiscard]] const T& value() const { return std::get<0>(v_); }
    [[nodiscard]] const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

}  // namespace update

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "update/error.h"

namespace cli {

using Duration = std::chrono::nanoseconds;

// A flag's value as the parser sees it.
class FlagValue {
public:
    virtual ~FlagValue() = default;
    // Empty on success, else the reason the text is not a valid value.
    virtual std::string set(const std::string& text) = 0;
    [[nodiscard]] virtual std::string string() const = 0;
    [[nodiscard]] virtual bool isBool() const { return false; }
    [[nodiscard]] virtual std::string typeName() const { return "value"; }
};

// Go duration syntax: "300ms", "-1.5h", "1h30m"; units ns, us, µs, ms, s, m, h.
[[nodiscard]] bool parseDuration(std::string_view text, Duration& out, std::string& error);
[[nodiscard]] std::string formatDuration(Duration d);

// The command-line flag syntax users of this program know: "-name" or "--name", the value
// after "=" or as the next argument, bare booleans, and parsing stops at the first argument
// that is not a flag or after "--".
class FlagSet final {
public:
    explicit FlagSet(std::string name) : name_(std::move(name)) {}

    void String(const std::string& name, std::string* target, const std::string& def, const std::string& usage);
    void Bool(const std::string& name, bool* target, bool def, const std::string& usage);
    void DurationFlag(const std::string& name, Duration* target, Duration def, const std::string& usage);
    // The value is owned by the caller and must outlive the set.
    void Var(const std::string& name, FlagValue* value, const std::string& usage);

    // On failure the parser's message and the usage listing have been written to err.
    [[nodiscard]] update::Error Parse(const std::vector<std::string>& args, std::ostream& err);
    [[nodiscard]] const std::vector<std::string>& Args() const { return rest_; }
    void PrintDefaults(std::ostream& out) const;

private:
    struct Flag {
        std::string name;
        std::string usage;
        std::string defValue;
        FlagValue* value = nullptr;
    };
    Flag* find(const std::string& name);
    update::Error fail(const std::string& message, std::ostream& err) const;
    void usage(std::ostream& err) const;

    std::string name_;
    std::vector<Flag> flags_;
    std::vector<std::unique_ptr<FlagValue>> owned_;
    std::vector<std::string> rest_;
};

}  // namespace cli

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "update/error.h"

namespace update::json {

using Ordered = nlohmann::ordered_json;

// Two-blank indentation, keys in insertion order, "<", ">", "&", U+2028 and U+2029
// escaped as \u sequences, invalid UTF-8 replaced; no trailing newline.
[[nodiscard]] std::string dumpIndented(const Ordered& value);

// Where the first JSON value of the text ends (after leading white space), judged by
// brackets and strings only; the value itself is checked by the parser.
[[nodiscard]] size_t firstValueEnd(std::string_view text);
[[nodiscard]] bool onlyWhiteSpace(std::string_view text);

// Strict field readers for decoding into a record: a null leaves the default.
// Each returns an error text ("" on success) naming the offending key.
[[nodiscard]] std::string refuseUnknownKeys(const nlohmann::json& object, std::initializer_list<std::string_view> keys,
                                            std::string_view where);
[[nodiscard]] std::string readString(const nlohmann::json& object, const char* key, std::string& out);
[[nodiscard]] std::string readInt(const nlohmann::json& object, const char* key, int64_t& out);

}  // namespace update::json

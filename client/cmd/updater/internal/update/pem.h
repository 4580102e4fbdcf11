#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

struct PemBlock final {
    std::string type;
    std::string bytes;
};

// The next well-formed PEM block; rest advances past it. Malformed blocks are skipped.
[[nodiscard]] std::optional<PemBlock> pemDecode(std::string_view& rest);

// Standard base64 with "=" fill; line breaks inside are ignored, anything else malformed fails.
[[nodiscard]] std::optional<std::string> base64Decode(std::string_view text);
[[nodiscard]] std::string base64Encode(std::string_view bytes);

}  // namespace update

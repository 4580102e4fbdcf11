#pragma once

#include <QString>

#include <optional>

namespace core::update::detail {

// The client's data directory, or none without a home folder.
[[nodiscard]] std::optional<QString> clientDataDirectory();

}  // namespace core::update::detail

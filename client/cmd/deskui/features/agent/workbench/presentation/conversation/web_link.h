#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace features::agent::conversation {

// A link from an answer opens only as a web page: http or https with a host. Anything else
// (file:, javascript:, custom schemes that launch programs) stays closed.
[[nodiscard]] std::optional<QUrl> openableWebUrl(const QString& text);

}  // namespace features::agent::conversation

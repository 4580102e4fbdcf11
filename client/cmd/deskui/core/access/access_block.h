#pragma once

// Why a whole page cannot be used: the user is not signed in, or the node agent cannot be reached.
// Pages ask fromError with their load failure; other failures give no block.

#include <QString>

#include <exception>
#include <optional>

namespace vantrel::client::common {
class Error;
}

namespace core::access {

enum class AccessBlockReason { unauthenticated, nodeAgentUnavailable };

struct AccessBlock final {
  AccessBlockReason reason = AccessBlockReason::unauthenticated;
  QString spaceId;
  QString message;

  // The feature name is the page's display name; neither reason keeps it.
  [[nodiscard]] static std::optional<AccessBlock> fromError(const std::exception_ptr& error,
                                                            const QString& fallbackFeatureName,
                                                            const QString& spaceId);
  [[nodiscard]] static std::optional<AccessBlock> fromCommonError(const vantrel::client::common::Error& error,
                                                                  const QString& spaceId);
  // The text path: for failures known only by their text.
  [[nodiscard]] static std::optional<AccessBlock> fromText(const QString& text, const QString& spaceId);

  bool operator==(const AccessBlock&) const = default;
};

}  // namespace core::access

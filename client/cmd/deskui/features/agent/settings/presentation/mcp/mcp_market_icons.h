#pragma once

// Market icons come from addresses that outside market sources wrote. They are fetched only over
// https from a public host named in the address, only up to a size cap, decoded only up to a
// pixel cap, and kept in a small cache; anything else shows the placeholder.

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace features::agent {

inline constexpr int kMarketIconMaxBytes = 256 * 1024;
inline constexpr int kMarketIconMaxPixels = 512;
inline constexpr int kMarketIconCacheEntries = 64;

// https with a host, no user info, and a host that is neither the local machine nor a private,
// link-local or otherwise non-public address written as a literal, nor a local-only name.
[[nodiscard]] bool isAllowedMarketIconUrl(const QString& url);

// Bytes of an allowed address, at most maxBytes; none on any failure. Without a fetcher every icon
// is the placeholder.
using MarketIconFetcher = std::function<QCoro::Task<std::optional<QByteArray>>(QString url, int maxBytes)>;

class MarketIconCache final {
 public:
  explicit MarketIconCache(MarketIconFetcher fetcher = {}) : fetcher_(std::move(fetcher)) {}
  // The icon, or none for the placeholder. A refused or failed address is remembered as such.
  QCoro::Task<std::optional<QImage>> icon(QString url);
  [[nodiscard]] int size() const { return int(images_.size()); }

 private:
  MarketIconFetcher fetcher_;
  QCache<QString, std::optional<QImage>> images_{kMarketIconCacheEntries};
};

// Decodes at most kMarketIconMaxBytes into an image no larger than kMarketIconMaxPixels square;
// none for a picture cut short.
[[nodiscard]] std::optional<QImage> decodeMarketIcon(const QByteArray& bytes);

}  // namespace features::agent

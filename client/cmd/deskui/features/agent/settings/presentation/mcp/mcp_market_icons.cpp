#include "features/agent/settings/presentation/mcp/mcp_market_icons.h"

#include "core/async/worker.h"
#include "core/file/picture_cap.h"
#include "features/agent/settings/presentation/providers/provider_endpoint_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace features::agent {

namespace {

std::optional<std::array<int, 4>> dottedQuad(const QString& host) {
  const QStringList parts = host.split(u'.');
  if (parts.size() != 4) return std::nullopt;
  std::array<int, 4> out{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int value = parts[i].toInt(&ok, 10);
    if (!ok || parts[i].isEmpty() || value < 0 || value > 255) return std::nullopt;
    out[std::size_t(i)] = value;
  }
  return out;
}

bool nonPublicIpv4(const std::array<int, 4>& a) {
  return a[0] == 0 || a[0] == 10 || a[0] == 127 || (a[0] == 100 && a[1] >= 64 && a[1] <= 127) ||
         (a[0] == 169 && a[1] == 254) || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
         (a[0] == 192 && a[1] == 0 && a[2] == 0) || (a[0] == 198 && (a[1] == 18 || a[1] == 19)) || a[0] >= 224;
}

bool nonPublicIpv6(const QString& host) {
  const QString h = host.toLower();
  if (h == u"::" || h == u"::1") return true;
  // Unique local, link local and site local, and IPv4 written inside IPv6 (checked as IPv4).
  if (h.startsWith(u"fc") || h.startsWith(u"fd") || h.startsWith(u"fe8") || h.startsWith(u"fe9") ||
      h.startsWith(u"fea") || h.startsWith(u"feb") || h.startsWith(u"fec") || h.startsWith(u"fed") ||
      h.startsWith(u"fee") || h.startsWith(u"fef") || h.startsWith(u"ff")) {
    return true;
  }
  const qsizetype lastColon = h.lastIndexOf(u':');
  if (const auto quad = dottedQuad(h.mid(lastColon + 1))) return true;  // mapped or compatible forms: refused outright
  // Fully written zeros for the loopback address, or any spelling of "::" with a 1 at the end.
  QString compact = h;
  compact.remove(u':');
  compact.remove(u'0');
  return compact.isEmpty() || compact == u"1";
}

}  // namespace

bool isAllowedMarketIconUrl(const QString& url) {
  const auto uri = parseProviderEndpointUri(url.trimmed());
  if (!uri || uri->scheme != u"https" || !uri->hasAuthority || uri->userInfo || uri->host.isEmpty()) return false;
  const QString host = normalizeProviderHost(uri->host);
  if (host.contains(u':')) return !nonPublicIpv6(host);
  if (const auto quad = dottedQuad(host)) return !nonPublicIpv4(*quad);
  // A name whose every label reads as a number (decimal, octal or 0x hex) is an address in
  // another spelling that resolvers accept (0x7f.1 is 127.0.0.1): refused.
  static const QRegularExpression numericLabel(QStringLiteral("^(0x[0-9a-f]*|[0-9]+)$"));
  const QStringList labels = host.split(u'.');
  if (std::all_of(labels.begin(), labels.end(), [](const QString& l) { return numericLabel.match(l).hasMatch(); })) {
    return false;
  }
  if (!host.contains(u'.')) return false;
  for (const char* local : {".localhost", ".local", ".internal", ".lan", ".home.arpa", ".intranet"}) {
    if (host.endsWith(QLatin1String(local))) return false;
  }
  return host != u"localhost";
}

std::optional<QImage> decodeMarketIcon(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMarketIconMaxBytes) return std::nullopt;
  // The canvas (a GIF's screen and every frame), not the first frame alone, is held to the icon's
  // box before any decode; a download cut short would show a part of the icon.
  const core::file::CheckedPicture picture = core::file::decodeCheckedPicture(
      bytes, {.limits = {.maxPixels = qint64(kMarketIconMaxPixels) * kMarketIconMaxPixels, .maxSide = kMarketIconMaxPixels}});
  if (picture.image.isNull()) return std::nullopt;
  return picture.image;
}

QCoro::Task<std::optional<QImage>> MarketIconCache::icon(QString url) {
  // A copy: QCoro moves from a non-const lvalue named in co_return, which would empty the cache.
  if (const std::optional<QImage>* cached = images_.object(url)) co_return *cached;
  std::optional<QImage> image;
  if (isAllowedMarketIconUrl(url) && fetcher_) {
    auto task = fetcher_(url, kMarketIconMaxBytes);
    const auto bytes = co_await std::move(task);
    if (bytes) {
      // Off the Qt thread: even a checked icon may take a decode of its whole box.
      image = co_await core::async::runOnWorker([data = *bytes] { return decodeMarketIcon(data); });
    }
  }
  images_.insert(url, new std::optional<QImage>(image));
  co_return image;
}

}  // namespace features::agent

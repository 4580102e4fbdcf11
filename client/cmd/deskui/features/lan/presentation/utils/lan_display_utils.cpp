/*
 * Turns the addresses a node reports into one short host for display. bestLocalLanHost passes the
 * listen, observed and UPnP addresses through hostFromLanAddress, drops unusable and repeated
 * hosts, and takes the one with the lowest hostRank. formatLocalLanNodeLabel then appends that
 * host to the name in brackets. An empty string stands for "no host" between these steps, and no
 * state is kept between calls.
 */
#include "features/lan/presentation/utils/lan_display_utils.h"

#include "core/utils/text_rules.h"

#include <QStringList>

#include <algorithm>

namespace features::lan_sharing {

namespace {

bool isPrivateIpv4(const QString& host) {
  const auto parts = host.split(u'.');
  if (parts.size() != 4) return false;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    numbers[i] = parts[i].toInt(&ok);
    if (!ok) return false;
  }
  return numbers[0] == 10 || (numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31) ||
         (numbers[0] == 192 && numbers[1] == 168);
}

bool isUsableHost(const QString& host) {
  const QString h = core::utils::trimmed(host).toLower();
  return !(h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("0.0.0.0") || h == QLatin1String("::") ||
           h == QLatin1String("::1") || h.startsWith(QLatin1String("127.")));
}

int hostRank(const QString& host) {
  if (isPrivateIpv4(host)) return 0;
  const QString h = host.toLower();
  return h.startsWith(QLatin1String("fd")) || h.startsWith(QLatin1String("fe80")) ? 1 : 2;
}

}  // namespace

QString hostFromLanAddress(const QString& address) {
  QString text = core::utils::trimmed(address);
  if (text.isEmpty()) return {};
  if (text.startsWith(u'/')) {
    const auto parts = text.split(u'/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
      // The host is the part after the protocol name. The loop stops one part early, so "/ip4"
      // with nothing behind it never reads past the end.
      const auto& p = parts[i];
      if (p == QLatin1String("ip4") || p == QLatin1String("ip6") || p == QLatin1String("dns") ||
          p == QLatin1String("dns4") || p == QLatin1String("dns6")) {
        return core::utils::trimmed(parts[i + 1]);
      }
    }
  }
  if (text.startsWith(u'[')) {
    const auto close = text.indexOf(u']');
    if (close >= 2) return text.mid(1, close - 1);
  }
  if (const auto scheme = text.indexOf(QStringLiteral("://")); scheme >= 0) text = text.mid(scheme + 3);
  // A multiaddress without a host, such as "/tcp/4001", also gets here: its slash at 0 leaves an
  // empty result.
  if (const auto slash = text.indexOf(u'/'); slash >= 0) text = text.left(slash);
  if (text.count(u':') == 1) text = text.left(text.indexOf(u':'));
  return core::utils::trimmed(text);
}

QString bestLocalLanHost(const std::optional<NetworkStatusInfo>& status) {
  if (!status) return {};
  QStringList candidates;
  const auto consider = [&candidates](const QString& address) {
    const QString host = hostFromLanAddress(address);
    if (isUsableHost(host) && !candidates.contains(host)) candidates.append(host);
  };
  for (const auto& a : status->listenAddresses) consider(a);
  for (const auto& a : status->observedAddresses) consider(a);
  consider(status->upnpExternalAddress);
  // The sort must be stable: among hosts of equal rank the first one met wins, so listen addresses
  // go before observed ones and the UPnP address comes last.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const QString& a, const QString& b) { return hostRank(a) < hostRank(b); });
  return candidates.isEmpty() ? QString() : candidates.first();
}

QString formatLocalLanNodeLabel(const QString& displayName, const std::optional<NetworkStatusInfo>& status,
                                const QString& fallbackName) {
  const QString trimmed = core::utils::trimmed(displayName);
  const QString label = trimmed.isEmpty() ? fallbackName : trimmed;
  const QString host = bestLocalLanHost(status);
  return host.isEmpty() ? label : label + QStringLiteral(" (") + host + u')';
}

}  // namespace features::lan_sharing

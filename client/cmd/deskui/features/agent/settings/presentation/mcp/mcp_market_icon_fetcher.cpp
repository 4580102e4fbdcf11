/*
 * Downloads a market icon only after its address text and then every resolved address of its host
 * pass isAllowedMarketIconUrl. Qt's lookup and reply signals are turned into awaitable results by
 * a Completer shared with the callbacks. A refused address, a failed lookup or a failed download
 * all end as an empty optional.
 */
#include "features/agent/settings/presentation/mcp/mcp_market_icon_fetcher.h"

#include "core/async/completer.h"
#include "core/async/frame.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace features::agent {

namespace {

constexpr int kFetchTimeoutMs = 10'000;

// Created on first use and never deleted, so it is not torn down among the statics after the
// application object is gone.
QNetworkAccessManager& network() {
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

// An address is public when an https address naming it literally would be allowed.
bool publicAddress(const QHostAddress& address) {
  const QString literal = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("https://[%1]/").arg(address.toString())
                              : QStringLiteral("https://%1/").arg(address.toString());
  return isAllowedMarketIconUrl(literal);
}

QCoro::Task<std::optional<QByteArray>> download(QUrl url, int maxBytes) {
  QNetworkRequest request(url);
  // A redirect target has passed none of the address checks, so it is not followed; the 3xx status
  // then fails the test for 200.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kFetchTimeoutMs);
  QNetworkReply* reply = network().get(request);
  auto done = std::make_shared<core::async::Completer<std::optional<QByteArray>>>();
  auto body = std::make_shared<QByteArray>();
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, maxBytes, done] {
    body->append(reply->readAll());
    // Checked as data arrives, so an oversized body is not read to its end. With a cap of 262144,
    // exactly that many bytes pass and one more aborts, which raises finished and so still frees
    // the reply.
    if (body->size() > maxBytes) {
      done->complete(std::nullopt);
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, maxBytes, done] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    body->append(reply->readAll());
    if (reply->error() != QNetworkReply::NoError || status != 200 || body->size() > maxBytes) {
      done->complete(std::nullopt);
      return;
    }
    done->complete(*body);
  });
  co_return co_await done->wait();
}

}  // namespace

MarketIconResolver systemMarketIconResolver() {
  return [](QString host) -> QCoro::Task<QList<QHostAddress>> {
    auto done = std::make_shared<core::async::Completer<QList<QHostAddress>>>();
    QHostInfo::lookupHost(host, &network(), [done](const QHostInfo& info) {
      done->complete(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
    });
    co_return co_await done->wait();
  };
}

MarketIconFetcher networkMarketIconFetcher(MarketIconResolver resolve) {
  // The resolver is a parameter because a coroutine's parameters live in its frame, while a
  // lambda's captures live in the lambda object.
  return core::async::bindFrame(
      [](auto resolve, QString address, int maxBytes) -> QCoro::Task<std::optional<QByteArray>> {
        if (!isAllowedMarketIconUrl(address)) co_return std::nullopt;
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        if (!url.isValid()) co_return std::nullopt;
        // A public name may still point at this machine or the local network.
        const QString host = url.host();
        auto lookup = resolve(host);
        const auto addresses = co_await std::move(lookup);
        if (addresses.isEmpty()) co_return std::nullopt;
        // One non-public address refuses the whole name, even if its other addresses are public.
        for (const auto& resolved : addresses) {
          if (!publicAddress(resolved)) co_return std::nullopt;
        }
        auto fetching = download(url, maxBytes);
        co_return co_await std::move(fetching);
      },
      std::move(resolve));
}

}  // namespace features::agent

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "vantrel/client/plugins/management/market.pb.h"

namespace protocol::plugins {

namespace pm = vantrel::client::plugins::management;

// Reads a whole market listing page by page (page 1, 2, ... of kMarketPageSize) and rejects any
// listing that breaks the node agent's paging rules, instead of showing it partially.
class MarketListingReader final {
public:
  static constexpr int kMarketPageSize = 100;

  enum class Step { NeedNextPage, Complete, Failed };

  // The page to ask for next; 1 at first.
  [[nodiscard]] int nextPage() const { return nextPage_; }

  // Feeds the answer to nextPage(). After Complete or Failed nothing more is accepted.
  Step accept(const pm::ListMarketPluginsResponse& page);

  [[nodiscard]] const std::vector<pm::MarketPluginInfo>& entries() const { return entries_; }
  // The client's text of what broke, shown as the state error of the listing.
  [[nodiscard]] const QString& failure() const { return failure_; }

private:
  Step fail(QString why);

  int nextPage_ = 1;
  bool done_ = false;
  std::optional<int> total_;
  std::optional<QByteArray> catalog_;
  QHash<QString, QByteArray> seen_;
  std::vector<pm::MarketPluginInfo> entries_;
  QString failure_;
};

}  // namespace protocol::plugins

#pragma once

#include "core/router/route.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace core::router {

// One route of the table with its absolute pattern; children stack above it.
struct RouteNode {
  Route route;  // without its children
  QString fullPath;
  QStringList segments;  // of the route's own path
  int branch = -1;       // -1: the root layer
  const RouteNode* parent = nullptr;
  std::vector<std::unique_ptr<RouteNode>> children;
};

struct RouteMatch {
  const RouteNode* node = nullptr;
  QString matchedLocation;
  QHash<QString, QString> pathParameters;
};

// The routes from the outermost to the matched one; empty when nothing matches.
struct MatchChain {
  std::vector<RouteMatch> matches;
  [[nodiscard]] bool empty() const { return matches.empty(); }
  [[nodiscard]] int branch() const { return matches.empty() ? -1 : matches.front().node->branch; }
};

// Matches paths against the table: branches in order, then the root-layer routes; within
// them routes in declaration order, depth first; the first full match wins.
class RouteMatcher final {
 public:
  explicit RouteMatcher(const RouterConfig& config);

  [[nodiscard]] MatchChain match(const QString& path) const;
  [[nodiscard]] const RouteNode* byName(const QString& name) const { return names_.value(name); }
  // The path of a pattern with its parameters filled in; none when one is missing.
  [[nodiscard]] static std::optional<QString> fillPath(const QString& fullPath,
                                                       const QHash<QString, QString>& parameters);

 private:
  std::vector<std::unique_ptr<RouteNode>> roots_;
  QHash<QString, const RouteNode*> names_;
};

}  // namespace core::router

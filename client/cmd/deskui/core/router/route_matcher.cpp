/*
 * Compiles the nested route table once into a tree of nodes and matches paths against it one
 * segment at a time. The constructor builds the tree and the name index together, and match()
 * walks the tree, growing a chain that holds a match per level. Chains and the index keep raw
 * pointers into the tree, so neither may outlive the matcher. fillPath() goes the other way, from
 * a pattern and its parameters to a path.
 */
#include "core/router/route_matcher.h"

#include <QUrl>

namespace core::router {

namespace {

// Empty parts are dropped: "/" gives no segments, and "/a//b/" gives the same two as "/a/b".
QStringList splitPath(const QString& path) {
  return path.split(u'/', Qt::SkipEmptyParts);
}

QString joinPath(const QString& parent, const QString& child) {
  if (child.startsWith(u'/')) {
    return child;
  }
  if (parent.endsWith(u'/')) {
    return parent + child;
  }
  return parent + u'/' + child;
}

std::unique_ptr<RouteNode> compile(const Route& route, const RouteNode* parent, int branch,
                                   QHash<QString, const RouteNode*>& names) {
  auto node = std::make_unique<RouteNode>();
  node->route = route;
  // The children get nodes of their own below, so the copy drops them.
  node->route.routes.clear();
  node->parent = parent;
  node->branch = branch;
  if (parent == nullptr) {
    Q_ASSERT_X(route.path.startsWith(u'/'), "RouteMatcher", "top routes need absolute paths");
    node->fullPath = route.path;
    node->segments = splitPath(route.path);
  } else {
    Q_ASSERT_X(!route.path.startsWith(u'/'), "RouteMatcher", "nested routes need relative paths");
    node->fullPath = joinPath(parent->fullPath, route.path);
    node->segments = splitPath(route.path);
  }
  if (!route.name.isEmpty()) {
    Q_ASSERT_X(!names.contains(route.name), "RouteMatcher", "route names must be unique");
    // The node lives on the heap, so this address stays valid when its unique_ptr moves into a
    // vector.
    names.insert(route.name, node.get());
  }
  for (const Route& child : route.routes) {
    node->children.push_back(compile(child, node.get(), branch, names));
  }
  return node;
}

// Matches node (and below) against segments[from..]; appends to chain on success.
bool matchNode(const RouteNode& node, const QStringList& segments, qsizetype from, std::vector<RouteMatch>& chain) {
  // A route "/" has no segments and consumes nothing, so its children are tried from the same
  // position.
  if (from + node.segments.size() > segments.size()) {
    return false;
  }
  RouteMatch match;
  match.node = &node;
  if (!chain.empty()) {
    match.pathParameters = chain.back().pathParameters;
  }
  for (qsizetype i = 0; i < node.segments.size(); ++i) {
    const QString& pattern = node.segments[i];
    const QString& segment = segments[from + i];
    if (pattern.startsWith(u':')) {
      // Decoding follows the split, so a segment "a%2Fb" becomes the single value "a/b".
      match.pathParameters.insert(pattern.mid(1), QUrl::fromPercentEncoding(segment.toUtf8()));
    } else if (pattern != segment) {
      return false;
    }
  }
  const qsizetype end = from + node.segments.size();
  match.matchedLocation = u'/' + segments.mid(0, end).join(u'/');
  chain.push_back(match);
  if (end == segments.size()) {
    return true;
  }
  for (const auto& child : node.children) {
    if (matchNode(*child, segments, end, chain)) {
      return true;
    }
  }
  // A dead end takes its own match off again, so the next sibling or root starts from an unchanged
  // chain.
  chain.pop_back();
  return false;
}

}  // namespace

RouteMatcher::RouteMatcher(const RouterConfig& config) {
  for (std::size_t b = 0; b < config.branches.size(); ++b) {
    for (const Route& route : config.branches[b].routes) {
      roots_.push_back(compile(route, nullptr, static_cast<int>(b), names_));
    }
  }
  for (const Route& route : config.routes) {
    roots_.push_back(compile(route, nullptr, -1, names_));
  }
}

MatchChain RouteMatcher::match(const QString& path) const {
  const QStringList segments = splitPath(path);
  MatchChain chain;
  for (const auto& root : roots_) {
    if (matchNode(*root, segments, 0, chain.matches)) {
      break;
    }
  }
  return chain;
}

std::optional<QString> RouteMatcher::fillPath(const QString& fullPath, const QHash<QString, QString>& parameters) {
  QStringList out;
  for (const QString& segment : splitPath(fullPath)) {
    if (segment.startsWith(u':')) {
      const auto it = parameters.find(segment.mid(1));
      if (it == parameters.end()) {
        return std::nullopt;
      }
      // Encoding keeps a value within one segment, as matchNode() decodes segment by segment.
      out.append(encodePathComponent(*it));
    } else {
      out.append(segment);
    }
  }
  return u'/' + out.join(u'/');
}

}  // namespace core::router

#pragma once

#include "core/router/location.h"
#include "core/router/page_transition.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace core::router {

class NavigationShell;

// What a page builder gets for the location it is built for.
struct RouteState {
  Location location;         // the full location being opened
  QString matchedLocation;   // the part of the path this route matched ("/settings" for a parent)
  QString name;              // the route's name, empty when it has none
  QString fullPath;          // the route's pattern, parameters included ("/users/:id")
  QHash<QString, QString> pathParameters;
  QString pageKey;           // unique for each page instance

  [[nodiscard]] std::optional<QString> queryParameter(QStringView key) const {
    return location.queryParameter(key);
  }
};

// Builds the page of a matched route; the router takes ownership of the widget.
using PageBuilder = std::function<QWidget*(const RouteState&)>;
// Offered a kept page when the same route opens again at the same path with another
// query; returning true keeps the page (it took the new state), false rebuilds it.
using PageUpdater = std::function<bool(QWidget* page, const RouteState&)>;

struct Route {
  // Absolute ("/settings") at the top of a branch, or relative to the parent ("profile").
  // A segment ":name" matches any one segment and becomes a path parameter.
  QString path;
  QString name;  // for namedLocation(); unique in the table
  PageBuilder builder;
  PageTransition transition;
  PageUpdater update;
  std::vector<Route> routes;  // nested routes: their pages stack above this one
};

// One branch of the stateful shell: its own page stack, kept while other branches show.
struct ShellBranch {
  std::vector<Route> routes;
  // Where the branch opens the first time it is visited; empty: its first route's path.
  QString initialLocation;
};

// Builds the frame around the branches once; the frame must show the shell widget.
using ShellBuilder = std::function<QWidget*(NavigationShell* shell)>;
using NotFoundBuilder = std::function<QWidget*(const Location& location)>;
// Shown in a page's place when its builder (or the not-found builder) throws; called with
// the exception caught.
using BuildFailureBuilder = std::function<QWidget*(std::exception_ptr error)>;
// Runs before every navigation (and on refresh) for the location being opened; a
// location text to go to instead, or none to open it as asked. A failure counts as none.
using Redirect = std::function<QCoro::Task<std::optional<QString>>(Location location)>;

struct RouterConfig {
  std::vector<ShellBranch> branches;
  // Routes outside the shell; their pages open on the root layer above it.
  std::vector<Route> routes;
  ShellBuilder shellBuilder;  // none: the navigation shell itself is the frame
  Redirect redirect;
  NotFoundBuilder notFoundBuilder;  // none: a plain page that names the location
  BuildFailureBuilder buildFailureBuilder;  // none: a plain page that says the page failed
  QString initialLocation = QStringLiteral("/");
  int redirectLimit = 5;
};

}  // namespace core::router

#pragma once

#include <QWidget>

namespace core::router {
class Location;
class Router;
}  // namespace core::router

namespace app {

// Shown in place of the shell for a location that matches no route.
class NotFoundPage final : public QWidget {
  Q_OBJECT

 public:
  NotFoundPage(const core::router::Location& location, core::router::Router* router, QWidget* parent = nullptr);
};

}  // namespace app

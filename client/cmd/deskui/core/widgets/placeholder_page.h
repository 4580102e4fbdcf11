#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

namespace core::widgets {

// Stands in for a page that is not built yet: shows the route's title and the arguments the
// real page will be given, so every location of the table opens.
class PlaceholderPage final : public QWidget {
  Q_OBJECT

 public:
  PlaceholderPage(QString routeName, QString title, QHash<QString, QString> arguments = {},
                  QWidget* parent = nullptr);

  [[nodiscard]] const QString& routeName() const { return routeName_; }
  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] const QHash<QString, QString>& arguments() const { return arguments_; }

 private:
  QString routeName_;
  QString title_;
  QHash<QString, QString> arguments_;
};

}  // namespace core::widgets

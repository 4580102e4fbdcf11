#pragma once

// The centred message of an empty list, a search without results or a failed load.

#include <QWidget>

namespace core::widgets {

class EmptyState final : public QWidget {
  Q_OBJECT

 public:
  EmptyState(const QString& icon, const QString& title, const QString& subtitle = {}, QWidget* action = nullptr,
             QWidget* parent = nullptr);

  static EmptyState* search(const QString& title, const QString& subtitle = QStringLiteral("请尝试其他关键词"),
                            QWidget* parent = nullptr);
  static EmptyState* error(const QString& title, QWidget* parent = nullptr);
  static EmptyState* list(const QString& title, QWidget* action, QWidget* parent = nullptr);

  [[nodiscard]] QString icon() const { return icon_; }
  [[nodiscard]] QString subtitle() const { return subtitle_; }

 private:
  QString icon_;
  QString subtitle_;
};

}  // namespace core::widgets

#pragma once

// The centred message of an empty list, a search without results or a failed load.

#include <QWidget>

#include <optional>

namespace core::widgets {

class ElidedText;

class EmptyState final : public QWidget {
  Q_OBJECT

 public:
  EmptyState(const QString& icon, const QString& title, const QString& subtitle = {}, QWidget* action = nullptr,
             QWidget* parent = nullptr);

  // Without a subtitle: "请尝试其他关键词", in the language of parent's scope.
  static EmptyState* search(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
                            QWidget* parent = nullptr);
  static EmptyState* error(const QString& title, QWidget* parent = nullptr);
  static EmptyState* list(const QString& title, QWidget* action, QWidget* parent = nullptr);

  [[nodiscard]] QString icon() const { return icon_; }
  [[nodiscard]] QString subtitle() const { return subtitle_; }

  // For a state kept across a change of language: sets only what differs.
  void setTexts(const QString& title, const QString& subtitle = {});

 private:
  QString icon_;
  QString subtitle_;
  ElidedText* title_ = nullptr;
  ElidedText* subtitleText_ = nullptr;
};

}  // namespace core::widgets

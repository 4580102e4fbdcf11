#pragma once

// The titled card in which the video pages group their settings: an icon tile and the title (two
// lines at most) above a divider and the children, each as wide as the card.

#include <QFrame>
#include <QList>

class QVBoxLayout;

namespace features::video_tools {

class SettingsSection final : public QFrame {
  Q_OBJECT

 public:
  SettingsSection(const QString& title, const QString& icon, QList<QWidget*> children, QWidget* parent = nullptr);
  void addChild(QWidget* child);
  [[nodiscard]] QVBoxLayout* body() const { return body_; }

 private:
  QVBoxLayout* body_ = nullptr;
};

}  // namespace features::video_tools

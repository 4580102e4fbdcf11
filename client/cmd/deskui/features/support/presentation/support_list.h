#pragma once

// The pieces the support tabs share: the centred loading, error and empty views, and a list of
// rows with one-pixel dividers.

#include <QFrame>
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace features::support {

// A centred progress ring, message, or message with a retry button.
[[nodiscard]] QWidget* supportLoadingView(QWidget* parent);
[[nodiscard]] QWidget* supportMessageView(QWidget* parent, const QString& message);
[[nodiscard]] QWidget* supportErrorView(QWidget* parent, const QString& message, const QString& retryLabel,
                                        std::function<void()> onRetry);

// One row: a leading icon, a title, a subtitle of at most two lines, and an optional trailing
// widget. A row with onTap is a button (keyboard and pointer); the row's accessible name is its
// title and subtitle.
class SupportListRow final : public QFrame {
  Q_OBJECT

 public:
  SupportListRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing,
                 std::function<void()> onTap, QWidget* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  void activate();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QString iconName_;
  std::function<void()> onTap_;
};

// Rows with 16 px padding and dividers; F5 runs the refresh action.
class SupportListView final : public QScrollArea {
  Q_OBJECT

 public:
  explicit SupportListView(std::function<void()> onRefresh, QWidget* parent = nullptr);
  void addRow(SupportListRow* row);
  [[nodiscard]] QList<SupportListRow*> rows() const { return rows_; }

 private:
  QVBoxLayout* column_ = nullptr;
  QList<SupportListRow*> rows_;
};

}  // namespace features::support

#pragma once

// The pieces the support tabs share: the centred loading, error and empty views, and a list of
// rows with one-pixel dividers.

#include <QFrame>
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class KeyedRows;
}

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
  // Shows new content on the same row; a row made without onTap stays one that is only read.
  void setContent(const QString& icon, const QString& title, const QString& subtitle);
  void setOnTap(std::function<void()> onTap);
  void activate();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  core::widgets::ElidedText* subtitle_ = nullptr;
  QString iconName_;
  std::function<void()> onTap_;
};

// Rows with 16 px padding and dividers; F5 runs the refresh action.
class SupportListView final : public QScrollArea {
  Q_OBJECT

 public:
  explicit SupportListView(std::function<void()> onRefresh, QWidget* parent = nullptr);
  ~SupportListView() override;
  void addRow(SupportListRow* row);
  // Brings the rows to keys in order, for a list that changes while shown: a kept key keeps its
  // row (focus, scroll and the screen reader's place with it), make(index) is called for a new
  // one, show(row, index) for every row. Not mixed with addRow().
  void syncRows(const QStringList& keys, const std::function<SupportListRow*(qsizetype index)>& make,
                const std::function<void(SupportListRow& row, qsizetype index)>& show);
  [[nodiscard]] QList<SupportListRow*> rows() const { return rows_; }

 private:
  [[nodiscard]] QFrame* makeDivider(QWidget* parent) const;

  QVBoxLayout* column_ = nullptr;
  QList<SupportListRow*> rows_;
  std::unique_ptr<core::widgets::KeyedRows> keyed_;
};

}  // namespace features::support

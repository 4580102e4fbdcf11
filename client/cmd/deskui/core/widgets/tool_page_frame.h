#pragma once

// The frame a tool page sits in: an app bar (the back button, the title as a heading and the
// page's actions after it), a divider, the body and, once one is set, a bottom bar above a
// divider. Presentational: the page sets the texts and decides what the back button does.
// The frame lays out the page itself: what a page makes with itself as parent goes into the body
// or the bottom bar without changing parent (a new parent polishes a widget again, and style
// rules then undo sizes the page set).

#include <QMargins>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {

class ToolPageAppBar final : public QWidget {
  Q_OBJECT

 public:
  // Object names: "<name>_app_bar", "<name>_back", "<name>_title". backIconSize 0: the style's.
  ToolPageAppBar(const QString& name, QMargins margins, int backIconSize, QWidget* parent = nullptr);
  // backText: the back button's tooltip and accessible name.
  void setTitle(const QString& title, const QString& backText);
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QToolButton* backButton() const { return back_; }
  // Actions stand after the title, in the order added.
  void addAction(QWidget* action);
  // The back button, then the title (stretched), then the actions.
  [[nodiscard]] QHBoxLayout* row() const { return row_; }

 signals:
  void backRequested();

 private:
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QHBoxLayout* row_ = nullptr;
};

struct ToolPageFrameOptions final {
  QString name;  // the prefix of the app bar's object names
  QMargins barMargins{12, 8, 16, 8};
  int backIconSize = 22;  // 0: the style's own icon size
};

class ToolPageFrame final : public QObject {
  Q_OBJECT

 public:
  // Sets page's layout (it has none yet); the frame belongs to the page.
  ToolPageFrame(const ToolPageFrameOptions& options, QWidget* page);

  [[nodiscard]] ToolPageAppBar* appBar() const { return appBar_; }
  // Under the app bar; it takes the height left.
  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  // Below the body; the page takes the bar over. Set once.
  void setBottomBar(QWidget* bar);
  [[nodiscard]] QWidget* bottomBar() const { return bottomBar_; }

 private:
  QWidget* page_;
  ToolPageAppBar* appBar_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QVBoxLayout* bottom_ = nullptr;
  QWidget* bottomBar_ = nullptr;
};

}  // namespace core::widgets

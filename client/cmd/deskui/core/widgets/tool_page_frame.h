#pragma once

// The frame a tool page sits in: an app bar (the back button, an optional leading widget, the
// title and the page's actions after it), a divider, the body and, once one is set, a bottom bar
// above a divider. Presentational: the page sets the texts and decides what the back button does.
// The frame lays out the page itself: what a page makes with itself as parent goes into the body
// or the bottom bar without changing parent (a new parent polishes a widget again, and style
// rules then undo sizes the page set).

#include "core/theme/spacing.h"

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {

class ElidedText;

enum class ToolPageTitle {
  heading,              // a heading label (titleLabel())
  line,                 // one line cut with an ellipsis (titleLine())
  lineAndSubtitle,      // that line over a smaller one (subtitleLine())
};

// Where a page's app bar departs from the plain one.
struct ToolPageAppBarLook final {
  int spacing = core::theme::Spacing::md;
  bool flatBack = false;  // an auto-raised back button instead of the icon button style
  ToolPageTitle title = ToolPageTitle::heading;
};

class ToolPageAppBar final : public QWidget {
  Q_OBJECT

 public:
  // Object names: "<name>_app_bar", "<name>_back", "<name>_title", "<name>_subtitle".
  // backIconSize 0: the style's.
  ToolPageAppBar(const QString& name, QMargins margins, int backIconSize, const ToolPageAppBarLook& look = {},
                 QWidget* parent = nullptr);
  // backText: the back button's tooltip and accessible name.
  void setTitle(const QString& title, const QString& backText);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setBackText(const QString& backText);
  // Null unless the title is a heading.
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  // Null when the title is a heading.
  [[nodiscard]] ElidedText* titleLine() const { return titleLine_; }
  [[nodiscard]] ElidedText* subtitleLine() const { return subtitle_; }
  [[nodiscard]] QToolButton* backButton() const { return back_; }
  // Between the back button and the title; the bar takes it over. Set once.
  void setLeading(QWidget* leading);
  // Right after the title's text, on its line (a small badge); the bar takes it over. Set once.
  void setTitleBadge(QWidget* badge);
  // Actions stand after the title, in the order added.
  void addAction(QWidget* action);
  // The back button, then the title (stretched), then the actions.
  [[nodiscard]] QHBoxLayout* row() const { return row_; }

 signals:
  void backRequested();

 private:
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  ElidedText* titleLine_ = nullptr;
  ElidedText* subtitle_ = nullptr;
  QWidget* leading_ = nullptr;
  QWidget* titleBadge_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QBoxLayout* titleHolder_ = nullptr;  // the layout the title stands in
};

// A rounded tile with a tool's icon, for the app bar's leading place. Follows the theme; refresh()
// it when its colours change otherwise.
class ToolPageIconTile final : public QLabel {
 public:
  using Color = std::function<QColor(const QWidget*)>;
  ToolPageIconTile(const QString& objectName, const QString& icon, Color ink, Color fill, QWidget* parent = nullptr);
  void refresh();

 private:
  QString icon_;
  Color ink_;
  Color fill_;
};

struct ToolPageFrameOptions final {
  QString name;  // the prefix of the app bar's object names
  QMargins barMargins{12, 8, 16, 8};
  int backIconSize = 22;  // 0: the style's own icon size
  ToolPageAppBarLook barLook{};
  bool dividers = true;  // under the app bar and above the bottom bar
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
  bool dividers_ = true;
};

}  // namespace core::widgets

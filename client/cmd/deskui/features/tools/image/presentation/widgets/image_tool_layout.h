#pragma once

// The frame of every image tool page: an app bar with the back button and the tool's title, the
// tool's main area with its settings panel beside it (from 900 wide) or below it (at most 360
// high), and an optional action bar at the bottom. Presentational: the page owns every value.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QSpacerItem;
class QBoxLayout;
class QPushButton;
class QToolButton;

namespace core::widgets {
class AdaptiveSidePanelLayout;
struct AdaptiveSidePanelOptions;
class ToolPageAppBar;
class ToolPageFrame;
}  // namespace core::widgets

namespace features::image_tools {

// The bar across the page bottom: an optional summary, an optional outlined secondary button and
// the filled primary button (a spinner replaces its icon while the page works).
class ActionBottomBar final : public QFrame {
  Q_OBJECT

 public:
  struct Options {
    QString primaryLabel;
    QString primaryIcon;                  // Material icon name
    std::function<void()> onPrimary;      // none disables the button
    bool isProcessing = false;
    std::optional<QString> secondaryLabel;  // none hides the button
    std::function<void()> onSecondary;    // none disables it (it stays usable while processing)
    QWidget* leading = nullptr;           // summary at the start; the bar takes it over
  };

  explicit ActionBottomBar(Options options, QWidget* parent = nullptr);

  void setPrimaryLabel(const QString& label);
  void setPrimaryAction(std::function<void()> onPrimary);
  void setProcessing(bool processing);
  void setSecondary(std::optional<QString> label, std::function<void()> onSecondary);
  void setLeading(QWidget* leading);

  [[nodiscard]] bool isProcessing() const { return options_.isProcessing; }
  [[nodiscard]] QPushButton* primaryButton() const { return primary_; }
  [[nodiscard]] QPushButton* secondaryButton() const { return secondary_; }
  // Row (medium or wider) or column arrangement of the inner width.
  [[nodiscard]] bool arrangedInRow() const { return inRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyState();
  void placeSpinner();
  void arrange(int innerWidth);

  Options options_;
  QPushButton* primary_ = nullptr;
  QPushButton* secondary_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* buttons_ = nullptr;
  QBoxLayout* main_ = nullptr;
  QSpacerItem* gap_ = nullptr;  // owned by main_ while placed
  QPointer<QWidget> leading_;
  bool inRow_ = true;
  bool arranged_ = false;
};

class ImageToolLayout final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title;
    QString subtitle;
    QString icon;                      // Material icon name
    QString titleBadge;                // a small badge after the title; none when empty
    QWidget* content = nullptr;        // the tool's main area
    QWidget* settingsPanel = nullptr;  // as a rule a SettingsPanel; none: the content fills the body
    ActionBottomBar* bottomBar = nullptr;
    // The back button's action; by default the router of the page pops the current page.
    std::function<void()> onBack;
  };

  explicit ImageToolLayout(Options options, QWidget* parent = nullptr);

  void setTitle(const QString& title, const QString& subtitle);
  // Puts another main area in place of the current one (which goes); the settings panel, its
  // scroll position and the focus outside the main area stay.
  void setContent(QWidget* content);
  [[nodiscard]] QWidget* content() const { return content_; }
  [[nodiscard]] QToolButton* backButton() const { return back_; }
  [[nodiscard]] core::widgets::ToolPageAppBar* appBar() const;
  // The two panes; null without a settings panel.
  [[nodiscard]] core::widgets::AdaptiveSidePanelLayout* body() const { return body_; }
  [[nodiscard]] ActionBottomBar* bottomBar() const { return bottomBar_; }

 private:
  void setupAppBar(const Options& options);
  void goBack();

  std::function<void()> onBack_;
  core::widgets::ToolPageFrame* frame_ = nullptr;
  QToolButton* back_ = nullptr;
  core::widgets::AdaptiveSidePanelLayout* body_ = nullptr;
  ActionBottomBar* bottomBar_ = nullptr;
  QWidget* contentHost_ = nullptr;
  QPointer<QWidget> content_;
};

// An icon button at the end of the frame's app bar (a page action such as Clear or Reset), in the
// theme's on-surface colour, its text as plain tooltip and accessible name.
[[nodiscard]] QToolButton* addAppBarAction(ImageToolLayout* frame, const QString& objectName, const QString& icon,
                                           const QString& text);
// Changes the icon and text of such a button (a toggling action).
void setAppBarActionText(QToolButton* button, const QString& icon, const QString& text);

// A page's main area that scrolls only once it gets less height than `minimumHeight` (a small
// window, with the settings stacked below it): its rows then keep their size and scroll instead of
// being squeezed over each other or cut at the panel's edge. With 0 the content's own layout
// minimum is the height below which it scrolls. The frame puts every main area in one.
[[nodiscard]] QScrollArea* scrollWhenShort(QWidget* content, int minimumHeight = 0);

// Pops the page that holds the widget from its router (through the navigation shell); false
// outside one or when there is nothing to pop.
bool popImageToolPage(const QWidget* context);

// In a short window the panel stacked below the content takes at most what leaves the content
// primaryMinimum high (never less than a header and a few rows), so the main area is never
// squeezed to a strip.
// `options` are the body's own.
void keepPrimaryRoomWhenStacked(core::widgets::AdaptiveSidePanelLayout* body, QWidget* panel,
                                const core::widgets::AdaptiveSidePanelOptions& options, int primaryMinimum = 300);

}  // namespace features::image_tools

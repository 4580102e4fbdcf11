#pragma once

// The frame of every video editing page: an app bar (back button, hidden while processing unless
// the page keeps it; the tool's icon tile and title), a description card (none without a
// description), the page's preview area and information panel, its settings and a bottom bar with
// its action button. From the tool side-panel width on the settings and the bottom bar stand in a
// right column; below it everything scrolls in one column above the bottom bar. While processing a
// scrim with the processing card covers the body (see ProcessingFocusBoundary). The page owns every
// value and sets the parts again when they change.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QFrame;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class ThemedIcon;
class ToolPageFrame;
class ToolPageIconTile;
}

namespace features::video_tools {

class ProcessButton;
class ProcessingFocusBoundary;

struct VideoToolLayoutOptions final {
  QString title;
  QString description;
  QString icon;
  QColor accent;
  std::function<void()> onBack;  // default: the router pops the page
  // The back button stays usable while a run is awaited: leaving drops the run's answer.
  bool backWhileProcessing = false;
  // A page with a frame of its own: its parts stacked in one column at every width (the preview
  // area, then the settings), above the bottom bar, which puts its leading controls beside the
  // button from 600 px on.
  bool stacked = false;
};

class VideoToolLayout final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoToolLayout(VideoToolLayoutOptions options, QWidget* parent = nullptr);

  // Each takes the widget over and deletes the one before; null leaves the part empty.
  void setPreview(QWidget* preview);
  void setInfoPanel(QWidget* panel);
  void setSettings(QWidget* settings);
  void setAccent(const QColor& accent);
  void setTexts(const QString& title, const QString& description);
  // Cancel: the action of the cancel button and of Escape; none shows no button. The message
  // replaces "Processing...".
  void setProcessing(bool processing, std::function<void()> onCancel = {}, std::optional<QString> message = {});
  // Controls before the process button in the bottom bar. From 900 px on the bar spans the page
  // with them on the left and the button at the end; narrower they stand above a full-width button.
  void setBottomLeading(QWidget* leading);
  // A page with nothing to run yet may leave the bottom bar out.
  void setBottomBarVisible(bool visible);

  // Controls at the app bar's end: outside the processing scrim, so they stay usable while a run
  // is awaited.
  void addAppBarAction(QWidget* action);
  [[nodiscard]] ProcessButton* processButton() const { return button_; }
  [[nodiscard]] QToolButton* backButton() const { return back_; }
  [[nodiscard]] ProcessingFocusBoundary* boundary() const { return boundary_; }
  [[nodiscard]] bool usesSidePanel() const { return sidePanel_; }
  [[nodiscard]] int sidePanelWidth() const;
  [[nodiscard]] QWidget* settingsArea() const { return settingsHost_; }
  [[nodiscard]] QWidget* previewArea() const { return previewHost_; }
  [[nodiscard]] QWidget* infoArea() const { return infoHost_; }
  [[nodiscard]] QColor accent() const { return options_.accent; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupAppBar();
  void setupBody();
  void arrange(int bodyWidth, bool force = false);
  void replaceChild(QWidget* host, QWidget* child);
  void goBack();
  void applyLook();
  void arrangeBottomBar(int bodyWidth);

  VideoToolLayoutOptions options_;
  std::function<void()> cancel_;
  QString message_;
  core::widgets::ToolPageFrame* frame_ = nullptr;
  QToolButton* back_ = nullptr;
  core::widgets::ToolPageIconTile* tile_ = nullptr;
  core::widgets::ThemedIcon* descIcon_ = nullptr;
  QBoxLayout* actions_ = nullptr;
  core::widgets::ElidedText* descriptionText_ = nullptr;
  ProcessingFocusBoundary* boundary_ = nullptr;
  QWidget* content_ = nullptr;
  QFrame* description_ = nullptr;
  QWidget* previewHost_ = nullptr;
  QWidget* infoHost_ = nullptr;
  QWidget* settingsHost_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  ProcessButton* button_ = nullptr;
  QWidget* bottomLeading_ = nullptr;
  QBoxLayout* bottomRow_ = nullptr;
  QScrollArea* leftScroll_ = nullptr;
  QScrollArea* rightScroll_ = nullptr;
  QWidget* rightColumn_ = nullptr;
  QVBoxLayout* leftColumn_ = nullptr;
  QVBoxLayout* rightInner_ = nullptr;
  bool sidePanel_ = false;
  bool arranged_ = false;
  bool processing_ = false;
};

// Pops the page that holds the widget from its router (through the navigation shell); false
// outside one or when there is nothing to pop.
bool popVideoToolPage(const QWidget* context);

}  // namespace features::video_tools

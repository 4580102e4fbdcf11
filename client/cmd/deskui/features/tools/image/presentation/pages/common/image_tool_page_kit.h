#pragma once

// What every image tool page is made of beyond the shared frame: the page host that rebuilds its
// frame from the page's state (on a language change and whenever the page's structure changes),
// the checkerboard stage, the picture view that decodes off the UI thread, the output location
// rows and the feedback of the page's scope.

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/isolated_name.h"
#include "core/widgets/file_drop.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace core::feedback {
class AppFeedbackNotifier;
}

namespace features::image_tools {

class SelectSettingTileBase;

// A tool page: owns its state and builds its frame from it once (again only when the text table
// changes). Every later change is written into the rows in place; a row that appears or goes is
// shown or hidden, a main area that changes its kind is put in with replaceContent. The older
// scheduleRebuild builds the frame again once the current event is over, keeping the settings
// panel's scroll position and the focused control.
class ImageToolPageHost : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolPageHost(const QString& objectName, QWidget* parent = nullptr);
  ~ImageToolPageHost() override;

  [[nodiscard]] ImageToolLayout* frame() const { return frame_; }
  // Rebuilds at once (tests and the page itself outside callbacks).
  void rebuildNow();
  // Lines of what the page's success says where the file went, with the open-folder action.
  void reportSaved(const QString& title, const QString& message, const QString& path, const QStringList& notes = {});

 protected:
  // Called by the page's constructor once its state is set: builds now and on every text change.
  void startPage();
  // The frame from the current state; the host takes it over.
  virtual ImageToolLayout* buildFrame() = 0;
  // After each build, so the page can write its live values into the new rows.
  virtual void afterBuild() {}
  void scheduleRebuild();
  // Puts another main area into the frame; the settings panel and the bottom bar stay.
  void replaceContent(QWidget* content);
  bool event(QEvent* event) override;

  [[nodiscard]] QString text(const QString& key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  // The notifier of the page's scope; null outside one.
  [[nodiscard]] core::feedback::AppFeedbackNotifier* feedback() const;
  [[nodiscard]] core::async::LifetimeToken alive() const { return lifetime_.token(); }

  // The gathering steps the list pages share. A folder asked for with the title, scanned, and its
  // pictures handed to `add`: none found is the warning, a folder that cannot be listed adds
  // nothing; dropped paths resolved and handed on when any remain. Nothing runs after the page
  // has gone.
  using ImageToolPathsStep = std::function<QCoro::Task<QStringList>(QStringList)>;
  using ImageToolAddStep = std::function<QCoro::Task<>(QStringList)>;
  QCoro::Task<> addFromPickedFolder(QString title, std::function<QCoro::Task<QStringList>(QString)> scan,
                                    ImageToolAddStep add);
  QCoro::Task<> addFromDrop(QStringList dropped, ImageToolPathsStep resolve, ImageToolAddStep add);
  // The list was emptied: a folder or drop still being listed hands nothing on after it.
  void dropPendingAdds() { ++addGeneration_; }
  // "name: reason" of a file left out of the list, in the page's language.
  // A file the opener or its reader refused is told in the opener's words, which name it.
  template <class Item>
  [[nodiscard]] QString skippedEntry(const QString& path, const ImageToolItemLoad<Item>& load) const {
    if (load.cause) {
      return refusedEntry(path, *load.cause);
    }
    return core::i18n::isolatedName(imageToolFileName(path)) + QStringLiteral(": ") +
           skipReasonText(load.reason, load.claimedSize, load.memory);
  }
  [[nodiscard]] QString refusedEntry(const QString& path, core::file::LocalFailureCause cause) const;
  [[nodiscard]] QString skipReasonText(ImageToolSkipReason reason, QSize claimedSize = {},
                                       const core::file::PictureMemoryNeed& memory = {}) const;
  // One warning "{count} 个文件未添加: {items}" naming the first three entries; none without any.
  void warnNotAdded(const QStringList& skipped) const;
  // That warning's text.
  [[nodiscard]] QString skippedFilesText(const QStringList& skipped) const;
  // A write that answers the path written, then, while the page lives, `ended` (the page clears
  // its busy flag) and the message: "已保存到 {file}" with the success title, or the failure's text
  // in the page's failure message ({error}).
  struct ImageToolWriteTexts final {
    QString successTitle;
    QString failureKey;
    QString failureFallback;
  };
  QCoro::Task<> writeAndReport(std::function<QCoro::Task<QString>()> write, std::function<void()> ended,
                               ImageToolWriteTexts texts);

 private:
  QVBoxLayout* column_ = nullptr;
  QPointer<ImageToolLayout> frame_;
  bool rebuildQueued_ = false;
  bool started_ = false;
  // The place a new frame takes once laid out; set until its restore ran.
  std::optional<int> pendingScroll_;
  QList<QPair<QString, int>> pendingFocus_;
  std::uint64_t addGeneration_ = 0;
  core::async::Lifetime lifetime_;
};

// Squares of 20 × 20 from the top-left corner: column i, row j in the first colour when i + j is
// even, else in the second. By default the theme's border and muted surface colours.
class CheckerboardBackdrop : public QWidget {
  Q_OBJECT

 public:
  explicit CheckerboardBackdrop(QWidget* parent = nullptr);
  void setColors(const QColor& first, const QColor& second);
  void setCornerRadius(int radius);
  [[nodiscard]] static QColor squareColor(int column, int row, const QColor& first, const QColor& second) {
    return (column + row) % 2 == 0 ? first : second;
  }
  [[nodiscard]] QColor first() const { return first_; }
  [[nodiscard]] QColor second() const { return second_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor first_;
  QColor second_;
  bool themed_ = true;
  int radius_ = 12;
};

// A picture shown whole (contain) inside a margin, with rounded corners. It either decodes a file
// off the UI thread (a newer file drops the older answer) or shows an image it is given; a file
// that cannot be shown gives the broken-image icon, a load in flight a progress ring.
class ImageToolPicture final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolPicture(QWidget* parent = nullptr);
  // Decodes the file at about maxSide on its longer side.
  void setFile(const QString& path, int maxSide = 1600);
  void setImage(const QImage& image);
  void setLoading();
  void setBroken();
  void setMargin(int margin);
  void setCornerRadius(int radius);
  // Applied about the picture's centre; the picture is fitted by its transformed bounds.
  void setPictureTransform(const QTransform& transform);

  enum class Shows { nothing, loading, picture, broken };
  [[nodiscard]] Shows shows() const { return shows_; }
  [[nodiscard]] const QImage& image() const { return image_; }
  // Where the transformed picture lands inside the widget.
  [[nodiscard]] QRectF pictureRect() const;

 signals:
  void loaded(bool ok);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QTransform transform_;
  Shows shows_ = Shows::nothing;
  int margin_ = 0;
  int radius_ = 8;
  int run_ = 0;
  QWidget* ring_ = nullptr;
  core::async::Lifetime lifetime_;
};

// A region that takes dropped local files and folders (around a page's file list).
class ImageToolDropTarget final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageToolDropTarget(std::function<void(const QStringList&)> onDrop, QWidget* parent = nullptr);
  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(const QStringList&)> onDrop_;
  core::widgets::FileDragTracker drag_;
};

// The tappable box of a custom output folder: a folder icon and the folder, or the hint in the
// hint colour while there is none.
class OutputFolderButton final : public QPushButton {
  Q_OBJECT

 public:
  OutputFolderButton(const QString& folder, const QString& emptyHint, std::function<void()> onPick,
                     QWidget* parent = nullptr);
  [[nodiscard]] bool showsHint() const { return folder_.isEmpty(); }
  void setFolder(const QString& folder);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLook();
  void showText();
  QString folder_;
  QString hint_;
};

// The output location rows: the "same"/"custom" choice and, with "custom", the folder box.
struct OutputLocationRows final {
  QString mode;  // "same" or "custom"
  QString folder;
  QString emptyHint;  // the folder box's hint, looked up by the page; empty: the common one
  std::function<void(const QString&)> onModeChanged;
  std::function<void()> onPickFolder;
};
[[nodiscard]] QList<QWidget*> outputLocationRows(const QWidget* context, const OutputLocationRows& rows);

// The same rows as one control that follows the page in place: the folder box shows with
// "custom" and hides with "same".
class OutputLocationSetting final : public QWidget {
  Q_OBJECT

 public:
  OutputLocationSetting(const QWidget* context, const OutputLocationRows& rows, QWidget* parent = nullptr);
  void setMode(const QString& mode);
  void setFolder(const QString& folder);
  [[nodiscard]] OutputFolderButton* folderButton() const { return folder_; }

 private:
  SelectSettingTileBase* choice_ = nullptr;
  OutputFolderButton* folder_ = nullptr;
};

// A small caption or note line in the muted colour (plain text).
[[nodiscard]] QLabel* imageToolNote(const QString& text, QWidget* parent = nullptr);
// A Material icon as a label, in the colour the function gives at each theme change.
[[nodiscard]] QLabel* imageToolIcon(const QString& icon, int size, std::function<QColor(const QWidget*)> color,
                                    QWidget* parent = nullptr);

// A card with a title and rows of a label on the left and its value right-aligned, one line each.
// The value labels are handed back in row order when asked.
[[nodiscard]] QWidget* imageToolInfoCard(const QString& title, const QList<QPair<QString, QString>>& rows,
                                         QList<QLabel*>* values = nullptr, QWidget* parent = nullptr);
// Puts an icon button at the end of the frame's app bar (a page action such as Reset).
QToolButton* addImageToolAppBarAction(ImageToolLayout* frame, const QString& icon, const QString& tooltip,
                                      std::function<void()> onPressed);

// A caption above a one-line field with an optional trailing unit ("px", "KiB").
[[nodiscard]] QWidget* imageToolLabeledField(const QString& label, QWidget* field, const QString& unit = {},
                                             QWidget* parent = nullptr);
// A field that accepts digits only.
void acceptDigitsOnly(QLineEdit* field);

// Runs the step with the widget's new size on every resize while the widget lives (layouts that
// change their arrangement with their own width).
void onImageToolResize(QWidget* watched, std::function<void(QSize)> onResize);

// The one file a single-image page takes from the pickers in force: the first picked; none
// when cancelled or nothing was picked.
[[nodiscard]] std::optional<QString> pickOneImageFile(const QString& title, const QStringList& extensions);

// The folder of a path (the part before its last "/"; "." when it has none).
[[nodiscard]] QString imageToolFolderOf(const QString& path);
// The file name without its last extension.
[[nodiscard]] QString imageToolBaseName(const QString& path);
// The extension with its dot as written (".JPG"); empty when the name has none.
[[nodiscard]] QString imageToolDottedExtension(const QString& path);

}  // namespace features::image_tools

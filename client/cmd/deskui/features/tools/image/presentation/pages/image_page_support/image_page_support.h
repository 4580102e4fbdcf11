#pragma once

// What the barcode, QR code and image analysis pages share: the platform's pickers and link
// opener behind a provider (tests answer them), and a page base that builds its views once it
// stands in a scope, builds them again when the text table changes, and shows its state after
// every change. Plus a few small views: themed labels and icons, the output folder row and the
// progress panel of the batch pages.

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/theme/app_style.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;

namespace core::feedback {
class AppFeedbackNotifier;
}
namespace core::theme {
struct ThemeData;
}

namespace features::image_tools {

class ImagePagePlatform {
 public:
  virtual ~ImagePagePlatform() = default;
  // Files with one of the extensions (any file when empty); one unless multiple; empty on cancel.
  virtual QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                bool multiple) = 0;
  virtual std::optional<QString> pickFolder(QWidget* parent, const QString& title) = 0;
  // Hands the address to the default browser; false when nothing took it.
  virtual bool openUrl(const QUrl& url) = 0;
};

[[nodiscard]] std::shared_ptr<ImagePagePlatform> nativeImagePagePlatform();

extern const core::state::Provider<std::shared_ptr<ImagePagePlatform>> imagePagePlatformProvider;

// The extension rule of the pages' own drop handling: the text after the last "." of the whole
// path, lower-cased (the whole path lower-cased when it has no ".").
[[nodiscard]] QString droppedPathExtension(const QString& path);

// Files among dropped paths whose extension is one of `extensions` (lower case), in drop order: a
// file passes by its extension; a folder is listed (links followed, each folder once; with its
// subfolders when recursive) and its matching files pass in listing order; anything else is
// passed over. With firstOnly the search stops at the first match. Runs off the Qt thread.
[[nodiscard]] QCoro::Task<QStringList> findDroppedFiles(QStringList paths, QStringList extensions, bool recursive,
                                                        bool firstOnly);

// An address that may leave the app: parsed, valid, with the scheme http or https exactly (a text
// from an image or a file never picks another handler).
[[nodiscard]] bool isWebAddress(const QUrl& url);

class ImageToolPageBase : public core::state::ConsumerWidget {
 public:
  ImageToolPageBase(const QString& objectName, QWidget* parent);
  ~ImageToolPageBase() override;

  // A text of the table in force (the fallback before the page has a scope).
  [[nodiscard]] QString t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  [[nodiscard]] QString tk(const QString& key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  // Null outside a scope.
  [[nodiscard]] core::feedback::AppFeedbackNotifier* feedback() const;
  [[nodiscard]] std::shared_ptr<ImagePagePlatform> platform() const;
  // Expires when the page goes: checked after every wait.
  [[nodiscard]] core::async::LifetimeToken alive() const { return lifetime_.token(); }
  // The views are built (the page stands in a scope).
  [[nodiscard]] bool isBuilt() const { return content_ != nullptr; }

 protected:
  // The page's views, made from its state; the old ones are dropped first.
  virtual QWidget* build() = 0;
  // Shows the state in the views.
  virtual void refresh() = 0;
  // A state change: shown in the next turn.
  void changed() { scheduleUpdate(); }
  void updateView() final;

 private:
  std::optional<core::i18n::I18nService> table_;
  bool tableRead_ = false;
  QPointer<QWidget> content_;
  QVBoxLayout* column_ = nullptr;
  core::async::Lifetime lifetime_;
};

// A label for outside or computed text (plain), in a text role and an optional tone.
[[nodiscard]] QLabel* pageText(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr);
// A Material icon drawn in a colour the theme gives, following theme changes.
[[nodiscard]] QLabel* pageIcon(QWidget* parent, const QString& icon, int size,
                               std::function<QColor(const core::theme::ThemeData&)> color);
void setPageIcon(QLabel* label, const QString& icon, int size,
                 std::function<QColor(const core::theme::ThemeData&)> color);
// A push button of the style sheet's variants ("filled", "outlined", "text") with a Material icon.
[[nodiscard]] QPushButton* pageButton(QWidget* parent, const QString& objectName, const char* variant,
                                      const QString& icon = {});
void setPageButtonIcon(QPushButton* button, const QString& icon);
// A thin line in the theme's divider colour.
[[nodiscard]] QFrame* pageDivider(QWidget* parent);
// A small count pill (the page styles its colours); it keeps its own size in a row.
[[nodiscard]] QLabel* pageChip(QWidget* parent, const QString& objectName);
// A rounded card in the surface colours; radius in pixels.
void stylePageCard(QFrame* frame, int radius = 16);
// Shows the stack's page at index, and lets only that page's minimum size count: a short window
// then fits the page it shows, not the tallest page it hides.
void showStackPage(QStackedWidget* stack, int index);

// Two views side by side with equal widths from `rowWidth` on, else one above the other with the
// given stretch factors (the analysis and decode panels).
class AdaptivePair final : public QWidget {
 public:
  struct Options {
    int rowWidth = 900;
    int rowGap = 24;
    int columnGap = 16;
    int firstStretch = 1;
    int secondStretch = 1;
    int margin = 0;
    // The first view's width in a row for the pair's width; none: equal halves.
    std::function<int(int)> firstRowWidth;
  };
  AdaptivePair(QWidget* first, QWidget* second, Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool inRow() const { return inRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool row);
  QWidget* first_;
  QWidget* second_;
  Options options_;
  QBoxLayout* layout_ = nullptr;
  bool inRow_ = false;
  bool arranged_ = false;
};

// A picture scaled to fit whole inside the view with rounded corners, decoded off the Qt thread at
// about the view's size (a load number drops the answers of replaced files); a broken-image icon
// (and an optional text) when the file cannot be shown; optionally over a checkerboard that fills
// the area; and a busy overlay (translucent black, a white spinner and a text) when asked.
class FittedImageView final : public QWidget {
  Q_OBJECT

 public:
  struct Checkerboard {
    int square = 10;
    QColor even = QColor(0xE0, 0xE0, 0xE0);
    QColor odd = QColor(0xF5, 0xF5, 0xF5);
  };
  explicit FittedImageView(QWidget* parent = nullptr);
  void setPath(const QString& path);
  void setCheckerboard(std::optional<Checkerboard> board);
  void setBrokenText(const QString& text);
  void setBusy(bool busy, const QString& text = {});
  [[nodiscard]] bool isLoaded() const { return !image_.isNull(); }
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] bool isBusy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load();
  void applyAccessibleName();
  QString path_;
  QImage image_;
  bool failed_ = false;
  bool busy_ = false;
  QString busyText_;
  QString brokenText_;
  std::optional<Checkerboard> board_;
  quint64 load_ = 0;
  int loadedSide_ = 0;
  QWidget* spinner_ = nullptr;
  core::async::Lifetime lifetime_;
};

// The output folder row: a folder icon, the chosen folder (cut with an ellipsis) or the hint in
// the hint colour, and a check in the success colour once a folder is chosen. A press asks for a folder.
class OutputFolderRow final : public QFrame {
  Q_OBJECT

 public:
  explicit OutputFolderRow(const QString& objectName, QWidget* parent = nullptr);
  void setFolder(const QString& folder, const QString& hint);
  [[nodiscard]] QString shownText() const;

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* check_ = nullptr;
  QString folder_;
  QString hint_;
};

// Why a load failed, shown where its figures would stand: an error icon and the plain cause in the
// theme's error colours. Hidden while there is none.
class PageFailureNote final : public QFrame {
 public:
  explicit PageFailureNote(const QString& objectName, QWidget* parent = nullptr);
  void setFailure(const std::optional<QString>& text);
  [[nodiscard]] QString text() const;

 private:
  void applyLook();
  QLabel* text_ = nullptr;
};

// The progress and result panel of the batch pages: a spinner, "processing i/n" and a cancel
// button while running; a check (no failures) or a warning sign and the counts afterwards; the
// failed items under either.
class BatchProgressPanel final : public QFrame {
  Q_OBJECT

 public:
  struct View {
    bool running = false;
    bool hasFailures = false;
    QString line;         // "处理中: 3/10" or "完成: 成功 9, 失败 1"
    QString failedItems;  // empty: hidden
    QString cancelLabel;  // empty: no cancel button
  };
  explicit BatchProgressPanel(const QString& objectName, QWidget* parent = nullptr);
  void setView(const View& view);
  [[nodiscard]] const View& view() const { return view_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

 signals:
  void cancelRequested();

 private:
  void applyLook();
  View view_;
  QWidget* spinner_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* line_ = nullptr;
  QLabel* failed_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace features::image_tools

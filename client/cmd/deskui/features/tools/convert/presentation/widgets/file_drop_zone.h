#pragma once

// The click-or-drop input of the one-file conversion pages, and the supported-formats dialog of
// the catalogue. The zone holds no file: the page passes its chosen path back in.

#include "core/widgets/file_drop.h"
#include "core/widgets/responsive_dialog.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <optional>

class QStackedWidget;
class QToolButton;

namespace features::convert_tools {

class FileDropZone final : public ClickableBox {
  Q_OBJECT

 public:
  struct Options {
    QStringList acceptedExtensions;  // lower case, no dot; empty: any file
    QString icon;
    QString title;
    QString subtitle;
    std::function<void()> onTap;
    std::function<void(const QString&)> onFileDropped;
    bool showPreview = false;
  };
  FileDropZone(const QString& objectName, Options options, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle);
  // none: the empty state. onClear given: the clear button shows.
  void setFile(const std::optional<QString>& filePath, std::function<void()> onClear = {});
  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }
  // What a drop of these paths does (the first one only), as a drag would.
  void dropPaths(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void restyle();
  void showPreviewOf(const QString& path);

  Options options_;
  core::widgets::FileDragTracker drag_;
  std::optional<QString> filePath_;
  std::function<void()> onClear_;
  QStackedWidget* states_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptySubtitle_ = nullptr;
  QWidget* chips_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* fileName_ = nullptr;
  QPushButton* change_ = nullptr;
  QToolButton* clear_ = nullptr;
  QString previewPath_;
  QImage previewImage_;
  ConvertThumbnailSlot previewLoad_{QSize(120, 120)};
};

// The empty state of the list pages (batch conversion, format check): a tile with an icon, a
// title, a line and a files and a folder button, centred. While files are dragged over, the tile
// turns primary with a download icon and the title turns primary.
class DropPickEmptyState : public QWidget {
  Q_OBJECT

 public:
  struct Look {
    QString icon;            // the idle icon
    QString filesName;       // object names of the two buttons
    QString folderName;
    const char* filesVariant = "outlined";
    QString filesIcon = QStringLiteral("add");
    Tone filesIconTone = Tone::primary;
    QMargins margins;
  };
  DropPickEmptyState(Look look, std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                     QWidget* parent = nullptr);
  void present(bool dragging, const QString& title, const QString& line, const QString& filesText,
               const QString& folderText);

 private:
  QString idleIcon_;
  CtBox* tile_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* line_ = nullptr;
  QPushButton* files_ = nullptr;
  QPushButton* folder_ = nullptr;
};

class SupportedFormatsDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SupportedFormatsDialog(QWidget* parent, const QList<QStringList>& formatLists, const QStringList& categoryTitles);
};

// Opens the dialog and returns at once.
void showSupportedFormatsDialog(QWidget* context, const QList<QStringList>& formatLists, const QStringList& categoryTitles);

}  // namespace features::convert_tools

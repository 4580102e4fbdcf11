#pragma once

// The two panels of the decode tab: the upload card (a drop target; a press anywhere picks an
// image) with the chosen image and its "reselect" button, and the result card with the decoded
// text, copy and (for web addresses) open.

#include "core/async/lifetime.h"

#include <QFrame>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace features::image_tools {

class QrDecodeUploadPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit QrDecodeUploadPanel(QWidget* parent = nullptr);
  struct Texts {
    QString title;
    QString formats;
    QString selectImage;
    QString reselect;
  };
  void setState(const std::optional<QString>& imagePath, const Texts& texts);
  [[nodiscard]] QPushButton* selectButton() const { return select_; }
  [[nodiscard]] QPushButton* reselectButton() const { return reselect_; }
  // The chosen picture is read off the UI thread; until it arrives the square stays empty.
  [[nodiscard]] bool isLoadingImage() const { return loading_; }

 signals:
  void selectRequested();
  void reselectRequested();
  void pathsDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showImage();
  void loadImage(const QString& path);
  QStackedWidget* stack_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* formats_ = nullptr;
  QPushButton* select_ = nullptr;
  QLabel* image_ = nullptr;
  QPushButton* reselect_ = nullptr;
  std::optional<QString> path_;
  QString loadedPath_;  // the picture `thumbnail_` holds
  QImage thumbnail_;
  bool loading_ = false;
  quint64 loadRun_ = 0;
  core::async::Lifetime lifetime_;
};

class QrDecodeResultPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit QrDecodeResultPanel(QWidget* parent = nullptr);
  struct Texts {
    QString title;
    QString decoding;
    QString emptyHint;
    QString copy;
    QString openLink;
  };
  // Decoding, the text found, or why none was found (the empty hint only before any image).
  void setState(bool decoding, const std::optional<QString>& content, const std::optional<QString>& failure,
                const Texts& texts);
  [[nodiscard]] QPlainTextEdit* text() const { return text_; }
  [[nodiscard]] QPushButton* copyButton() const { return copy_; }
  [[nodiscard]] QPushButton* openButton() const { return open_; }

 signals:
  void copyRequested();
  void openRequested();

 private:
  QLabel* title_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* decoding_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* failure_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* open_ = nullptr;
};

}  // namespace features::image_tools

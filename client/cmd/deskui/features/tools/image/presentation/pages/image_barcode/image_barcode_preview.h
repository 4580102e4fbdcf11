#pragma once

// The preview side of the barcode page: a card in the background colour holding the live symbol,
// the empty box (no content) or the error box, and the size caption under it in the valid state.

#include "features/tools/image/presentation/widgets/barcode_preview_view.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;

namespace features::image_tools {

class ImageBarcodePreview final : public QWidget {
  Q_OBJECT

 public:
  enum class Shown { symbol, empty, error };
  struct State {
    BarcodePreviewView::Symbol symbol;
    std::optional<QString> error;  // the page's stored error
    QString emptyText;             // "请输入条形码内容"
    QString errorMessage;          // what the page makes of the error
  };

  explicit ImageBarcodePreview(QWidget* parent = nullptr);
  void setState(const State& state);

  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] BarcodePreviewView* view() const { return view_; }
  [[nodiscard]] QLabel* caption() const { return caption_; }
  [[nodiscard]] QLabel* message() const { return message_; }

 signals:
  // The encoder rejected the content: the page stores the error after this turn.
  void invalidContent(const QString& errorText);

 private:
  void applyCardLook();

  QFrame* card_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  BarcodePreviewView* view_ = nullptr;
  QWidget* box_ = nullptr;
  QLabel* boxIcon_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* caption_ = nullptr;
  QColor background_ = Qt::white;
  Shown shown_ = Shown::empty;
};

}  // namespace features::image_tools

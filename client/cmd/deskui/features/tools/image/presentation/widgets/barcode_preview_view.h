#pragma once

// The live picture of a barcode on the barcode pages: the symbol painted over a given bar area in
// the given colours, with the encoder's own readable line under the bars (5 pixels apart) when
// asked. A content the encoder rejects paints nothing and reports the error's text once per change,
// so the page can show its own error state.

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace features::image_tools {

class BarcodeSymbology;

class BarcodePreviewView final : public QWidget {
  Q_OBJECT

 public:
  struct Symbol {
    QString data;
    QString type = QStringLiteral("Code128");
    QSize barArea{300, 100};
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    bool showText = true;
  };

  explicit BarcodePreviewView(QWidget* parent = nullptr);

  void setSymbol(const Symbol& symbol);
  [[nodiscard]] const Symbol& symbol() const { return symbol_; }
  // The encoder's error text ("BarcodeException: …"), empty while the content is valid.
  [[nodiscard]] const QString& errorText() const { return errorText_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void invalidContent(const QString& errorText);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int textBandHeight() const;

  Symbol symbol_;
  QString errorText_;
  QString readable_;
};

}  // namespace features::image_tools

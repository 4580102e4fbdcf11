#pragma once

// The recognised result of one image on the OCR debug page: collapsible cards for statistics,
// full text, lines and (when there are any) paragraphs, tables and formulas. Each card shows a
// preview, copies its content as plain text, and opens a full page of its content over the plugin
// page. Nothing here changes the result. Also the small status icon of an image.

#include <QWidget>
#include <functional>

#include "core/i18n/i18n_service.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/models/image_item.h"

class QLabel;
class QPainter;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class StatusBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBadge(ImageItemStatus status, QWidget* parent = nullptr);
  [[nodiscard]] ImageItemStatus status() const { return status_; }
  void setStatus(ImageItemStatus status);
  [[nodiscard]] QString glyph() const { return glyphOf(status_); }

  // Shared with the grid's tiles, which paint the badge themselves.
  [[nodiscard]] static QString glyphOf(ImageItemStatus status);
  [[nodiscard]] static QString textOf(const QWidget* context, ImageItemStatus status);
  static void paintBadge(QPainter& painter, const QRectF& rect, ImageItemStatus status, const QWidget* context);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Screen readers hear the status, since only the icon shows it.
  void applyAccessibleName();
  ImageItemStatus status_;
};

class ExpandableResultCard final : public QWidget {
  Q_OBJECT

 public:
  ExpandableResultCard(const QString& title, const QString& icon, QWidget* content, const QString& summary,
                       std::function<void()> onOpenInNewWindow, std::function<void()> onCopy,
                       bool initiallyExpanded = true, QWidget* parent = nullptr);
  [[nodiscard]] bool isExpanded() const { return expanded_; }
  void toggle();
  [[nodiscard]] QToolButton* copyButton() const { return copy_; }
  [[nodiscard]] QToolButton* openButton() const { return open_; }
  [[nodiscard]] QWidget* body() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool expanded_;
  QWidget* header_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* indicator_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* open_ = nullptr;
};

// The column of cards; the result must outlive it (the page keeps it in the batch state).
class OcrResultDisplay final : public QWidget {
  Q_OBJECT

 public:
  OcrResultDisplay(ocr_debug::OcrResult result, const std::optional<core::i18n::I18nService>& texts,
                   QWidget* parent = nullptr);
  [[nodiscard]] QList<ExpandableResultCard*> cards() const;

 private:
  ocr_debug::OcrResult result_;
};

// The full pages a card opens; each carries a back button that returns to the debug page.
[[nodiscard]] QWidget* statsDetailPage(const ocr_debug::OcrResult& result,
                                       const std::optional<core::i18n::I18nService>& t);
[[nodiscard]] QWidget* fullTextDetailPage(const QString& text, const std::optional<core::i18n::I18nService>& t);
[[nodiscard]] QWidget* linesDetailPage(const std::vector<ocr_debug::TextLine>& lines,
                                       const std::optional<core::i18n::I18nService>& t);
[[nodiscard]] QWidget* paragraphsDetailPage(const std::vector<ocr_debug::TextParagraph>& paragraphs,
                                            const std::optional<core::i18n::I18nService>& t);
[[nodiscard]] QWidget* tablesDetailPage(const std::vector<ocr_debug::OcrTable>& tables,
                                        const std::optional<core::i18n::I18nService>& t);
[[nodiscard]] QWidget* formulasDetailPage(const std::vector<ocr_debug::OcrFormula>& formulas,
                                          const std::optional<core::i18n::I18nService>& t);

}  // namespace features::plugin_manager

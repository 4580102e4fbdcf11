#pragma once

// What the file detail dialog is built from: the texts of a file's stages, the section, info,
// status and progress rows (side by side from 360 px, stacked below), the quality badges, the text
// recognition quality summary and the index diagnostic card.

#include "core/theme/app_style.h"
#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::knowledge_base {

// The text table in force where the widget stands.
[[nodiscard]] Texts textsAt(const QWidget* context);

// x as a percentage with one decimal: 0.1234 → "12.3%".
[[nodiscard]] QString formatPercent(double fraction);
// The value times 100, rounded to a whole number: 0.425 → "43%".
[[nodiscard]] QString wholePercent(double fraction);

// What the file's overall status reads, by its effective status.
[[nodiscard]] QString fileStatusText(const KBFile& file, const Texts& texts);
[[nodiscard]] QString ocrProgressText(const FileProcessingSummary& summary, const Texts& texts);
[[nodiscard]] QString embeddingProgressText(const FileProcessingSummary& summary, const Texts& texts);
// Milliseconds below a second, seconds below a minute, else minutes (one decimal).
[[nodiscard]] QString formattedDuration(qint64 durationMs, const Texts& texts);
// The first 16 characters and "...".
[[nodiscard]] QString shortSha256(const QString& sha256);

// One processing stage as its section shows it: the chip's status and text and the bar.
struct StageView final {
  FileProcessingStatus status = FileProcessingStatus::pending;
  QString text;
  double progress = 0;

  bool operator==(const StageView&) const = default;
};
// From the OCR detail when one was loaded, else from the list's summary.
[[nodiscard]] StageView ocrStage(const FileProcessingSummary& summary, const std::optional<OCRProcessingDetail>& detail,
                                 const Texts& texts);
[[nodiscard]] StageView embeddingStage(const FileProcessingSummary& summary,
                                       const std::optional<EmbeddingProcessingDetail>& detail, const Texts& texts);
// "本地 OCR" for 1, "VLM" for 2, none for any other engine.
[[nodiscard]] std::optional<QString> ocrEngineName(int ocrType, const Texts& texts);

[[nodiscard]] QString indexStateLabel(DerivedIndexSyncState state, const Texts& texts);
// None for the code none.
[[nodiscard]] std::optional<QString> indexFailureLabel(DerivedIndexFailureCode code, const Texts& texts);
// Which notice the index card leads with: repair wins over suspended.
enum class IndexNotice { none, repair, suspended };
[[nodiscard]] IndexNotice indexNoticeFor(const FileIndexDiagnostic& diagnostic);
[[nodiscard]] bool chunkIdentityKnown(const FileIndexDiagnostic& diagnostic);
[[nodiscard]] bool embeddingIdentityKnown(const FileIndexDiagnostic& diagnostic);

namespace detail_ui {

inline constexpr int kWideRowFrom = 360;
inline constexpr int kLabelColumn = 120;

// A text style with its own weight, following theme and text-scale changes.
void setWeightedRole(QWidget* widget, core::theme::TextRole role, int weight);
// The chip colour of a processing status.
[[nodiscard]] QColor statusColor(const QWidget* context, FileProcessingStatus status);

// A label column beside the value from 360 px on, the label above the value when narrower.
class DetailRow : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] bool sideBySide() const { return wide_; }
  [[nodiscard]] QLabel* labelWidget() const { return label_; }

 protected:
  DetailRow(const QString& label, QWidget* parent);
  // Places the value widgets for the layout; called on every switch.
  virtual void arrange(QGridLayout* grid, bool wide) = 0;
  void resizeEvent(QResizeEvent* event) override;
  void relayout(bool wide);
  QGridLayout* grid_ = nullptr;
  QLabel* label_ = nullptr;
  bool wide_ = false;
  bool arranged_ = false;
};

// The value on one line cut with an ellipsis beside the label; selectable below it.
class InfoRow final : public DetailRow {
  Q_OBJECT

 public:
  InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);
  [[nodiscard]] QString value() const { return value_; }
  [[nodiscard]] QWidget* shownValue() const;

 protected:
  void arrange(QGridLayout* grid, bool wide) override;

 private:
  QString value_;
  core::widgets::ElidedText* line_ = nullptr;
  QLabel* selectable_ = nullptr;
};

// The text in a chip coloured by the status.
class StatusRow final : public DetailRow {
  Q_OBJECT

 public:
  StatusRow(const QString& label, FileProcessingStatus status, const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] FileProcessingStatus status() const { return status_; }
  [[nodiscard]] QLabel* chip() const { return chip_; }

 protected:
  void arrange(QGridLayout* grid, bool wide) override;

 private:
  FileProcessingStatus status_;
  QLabel* chip_ = nullptr;
};

// A bar and its whole percentage, lined up with the row values from 360 px on.
class ProgressRow final : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressRow(double value, QWidget* parent = nullptr);
  [[nodiscard]] bool indented() const { return indented_; }
  [[nodiscard]] QString percentText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* indent_ = nullptr;
  QLabel* percent_ = nullptr;
  bool indented_ = false;
};

// A bold small title and its rows, 8 below it.
[[nodiscard]] QWidget* section(const QString& title, QWidget* parent, QVBoxLayout** rows);

// Wrapping badges, nothing when the diagnostic has no issue.
[[nodiscard]] QWidget* fileQualityBadges(const FileQualityDiagnostic& diagnostic, const Texts& texts, QWidget* parent);
// The recognition quality box of a loaded OCR detail; null for an unspecified state.
[[nodiscard]] QWidget* ocrQualitySummary(const OCRProcessingDetail& detail, const Texts& texts, QWidget* parent);
// The outlined card of the text and vector indexes.
[[nodiscard]] QWidget* fileIndexDiagnosticSection(const FileIndexDiagnostic& diagnostic, const Texts& texts,
                                                  QWidget* parent);

}  // namespace detail_ui
}  // namespace features::knowledge_base

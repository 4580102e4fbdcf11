#pragma once

// The support area's labels and small pieces: every text is a translation key without a
// built-in wording.

#include "core/i18n/i18n_service.h"
#include "features/support/domain/support_case.h"

#include <QPlainTextEdit>
#include <QString>

#include <cstdint>

class QWidget;

namespace features::support {

// A number the client does not know reads as unknown, other or none.
[[nodiscard]] QString supportStatusLabel(const QWidget* context, SupportCaseStatus status);
[[nodiscard]] QString supportCategoryLabel(const QWidget* context, AppFeedbackCategory category);
[[nodiscard]] QString supportDiagnosticOperationLabel(const QWidget* context, DiagnosticOperationKind kind);
[[nodiscard]] QString fileReportReasonLabel(const QWidget* context, FileReportReason reason);
// The text of a support key looked up without fallback.
[[nodiscard]] QString supportText(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {});
[[nodiscard]] QString supportText(const std::optional<core::i18n::I18nService>& table, const char* key,
                                  const core::i18n::I18nArgs& args = {});

// Sizes in units of 1024 with one decimal above bytes: "1023 B", "1.0 KiB", "1024.0 KiB", "1.0 MiB".
[[nodiscard]] QString formatDownloadBytes(std::int64_t bytes);

// A multi-line field that keeps at most maxLength characters, showing minLines to maxLines lines.
class LimitedTextEdit final : public QPlainTextEdit {
  Q_OBJECT

 public:
  LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget* parent = nullptr);

 private:
  int maxLength_;
};

}  // namespace features::support

/*
 * Turns support enums, translation keys and byte counts into display text, and supplies a text
 * field with a length cap. The enum functions pick a key by switch and pass it to supportText(),
 * which hands it to the i18n lookup with no fallback wording. Only the text field holds state,
 * namely its limit, which it applies again after each text change.
 */
#include "features/support/presentation/support_labels.h"

#include "core/i18n/i18n_providers.h"

#include <QFontMetrics>
#include <QTextCursor>

namespace features::support {

QString supportText(const QWidget* context, const char* key, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), std::nullopt, args);
}

QString supportText(const std::optional<core::i18n::I18nService>& table, const char* key,
                    const core::i18n::I18nArgs& args) {
  return core::i18n::tr(table, QString::fromLatin1(key), std::nullopt, args);
}

// Each case names its full key, so a key can be found by searching for it. A value outside the
// listed cases lands in default, which keeps a status added elsewhere from producing an empty
// label.
QString supportStatusLabel(const QWidget* context, SupportCaseStatus status) {
  switch (status) {
    case SupportCaseStatus::submitted:
      return supportText(context, "support.status.submitted");
    case SupportCaseStatus::triaged:
      return supportText(context, "support.status.triaged");
    case SupportCaseStatus::investigating:
      return supportText(context, "support.status.investigating");
    case SupportCaseStatus::actionTaken:
      return supportText(context, "support.status.action_taken");
    case SupportCaseStatus::dismissed:
      return supportText(context, "support.status.dismissed");
    case SupportCaseStatus::closed:
      return supportText(context, "support.status.closed");
    default:
      return supportText(context, "support.status.unknown");
  }
}

QString supportCategoryLabel(const QWidget* context, AppFeedbackCategory category) {
  switch (category) {
    case AppFeedbackCategory::productSuggestion:
      return supportText(context, "support.category.suggestion");
    case AppFeedbackCategory::bug:
      return supportText(context, "support.category.bug");
    case AppFeedbackCategory::performance:
      return supportText(context, "support.category.performance");
    case AppFeedbackCategory::accessibility:
      return supportText(context, "support.category.accessibility");
    default:
      return supportText(context, "support.category.other");
  }
}

QString supportDiagnosticOperationLabel(const QWidget* context, DiagnosticOperationKind kind) {
  switch (kind) {
    case DiagnosticOperationKind::knowledgeImport:
      return supportText(context, "support.submit.operation_kb_import");
    case DiagnosticOperationKind::modelTask:
      return supportText(context, "support.submit.operation_model_task");
    default:
      return supportText(context, "support.submit.operation_none");
  }
}

QString fileReportReasonLabel(const QWidget* context, FileReportReason reason) {
  switch (reason) {
    case FileReportReason::malware:
      return supportText(context, "support.report.reason.malware");
    case FileReportReason::illegalContent:
      return supportText(context, "support.report.reason.illegal");
    case FileReportReason::copyright:
      return supportText(context, "support.report.reason.copyright");
    case FileReportReason::privacy:
      return supportText(context, "support.report.reason.privacy");
    case FileReportReason::fraud:
      return supportText(context, "support.report.reason.fraud");
    case FileReportReason::misleading:
      return supportText(context, "support.report.reason.misleading");
    default:
      return supportText(context, "support.report.reason.other");
  }
}

// The limits are compared as integers before any rounding, so rounding never moves a value to the
// next unit. 1536 gives 1536 / 1024 = "1.5 KiB", while 1048575 is still below the MiB limit and is
// shown as "1024.0 KiB". A negative count falls into the first branch and is printed in bytes.
QString formatDownloadBytes(std::int64_t bytes) {
  constexpr double kKiB = 1024.0;
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1024LL * 1024) {
    return QString::number(static_cast<double>(bytes) / kKiB, 'f', 1) + QStringLiteral(" KiB");
  }
  if (bytes < 1024LL * 1024 * 1024) {
    return QString::number(static_cast<double>(bytes) / (kKiB * kKiB), 'f', 1) + QStringLiteral(" MiB");
  }
  return QString::number(static_cast<double>(bytes) / (kKiB * kKiB * kKiB), 'f', 1) + QStringLiteral(" GiB");
}

LimitedTextEdit::LimitedTextEdit(int maxLength, int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength) {
  // Tab moves to the next field instead of typing a tab character, so keyboard users can leave the
  // field.
  setTabChangesFocus(true);
  const int line = QFontMetrics(font()).lineSpacing();
  // Both bounds follow the font in use at construction: with a line spacing of 16, three lines
  // give 16 * 3 + 18 = 66 px.
  setMinimumHeight(line * minLines + 18);
  setMaximumHeight(line * maxLines + 18);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = toPlainText();
    // Length counts UTF-16 units, so a character outside the basic plane, such as most emoji, uses
    // two.
    if (text.size() <= maxLength_) {
      return;
    }
    // Without the blocker setPlainText() would emit textChanged again from inside this handler.
    // Handlers connected later still get the outer signal, and they read the shortened text
    // because this one was connected first.
    const QSignalBlocker block(this);
    setPlainText(text.left(maxLength_));
    // setPlainText() puts the cursor at the start, so it is moved to the end, where typing can go
    // on.
    moveCursor(QTextCursor::End);
  });
}

}  // namespace features::support

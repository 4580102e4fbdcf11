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

QString supportStatusLabel(const QWidget* context, int status) {
  switch (status) {
    case spb::SUPPORT_CASE_STATUS_SUBMITTED:
      return supportText(context, "support.status.submitted");
    case spb::SUPPORT_CASE_STATUS_TRIAGED:
      return supportText(context, "support.status.triaged");
    case spb::SUPPORT_CASE_STATUS_INVESTIGATING:
      return supportText(context, "support.status.investigating");
    case spb::SUPPORT_CASE_STATUS_ACTION_TAKEN:
      return supportText(context, "support.status.action_taken");
    case spb::SUPPORT_CASE_STATUS_DISMISSED:
      return supportText(context, "support.status.dismissed");
    case spb::SUPPORT_CASE_STATUS_CLOSED:
      return supportText(context, "support.status.closed");
    default:
      return supportText(context, "support.status.unknown");
  }
}

QString supportCategoryLabel(const QWidget* context, int category) {
  switch (category) {
    case spb::APP_FEEDBACK_CATEGORY_PRODUCT_SUGGESTION:
      return supportText(context, "support.category.suggestion");
    case spb::APP_FEEDBACK_CATEGORY_BUG:
      return supportText(context, "support.category.bug");
    case spb::APP_FEEDBACK_CATEGORY_PERFORMANCE:
      return supportText(context, "support.category.performance");
    case spb::APP_FEEDBACK_CATEGORY_ACCESSIBILITY:
      return supportText(context, "support.category.accessibility");
    default:
      return supportText(context, "support.category.other");
  }
}

QString supportDiagnosticOperationLabel(const QWidget* context, int kind) {
  switch (kind) {
    case spb::DIAGNOSTIC_OPERATION_KIND_KNOWLEDGE_IMPORT:
      return supportText(context, "support.submit.operation_kb_import");
    case spb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK:
      return supportText(context, "support.submit.operation_model_task");
    default:
      return supportText(context, "support.submit.operation_none");
  }
}

QString fileReportReasonLabel(const QWidget* context, int reason) {
  switch (reason) {
    case spb::FILE_REPORT_REASON_MALWARE:
      return supportText(context, "support.report.reason.malware");
    case spb::FILE_REPORT_REASON_ILLEGAL_CONTENT:
      return supportText(context, "support.report.reason.illegal");
    case spb::FILE_REPORT_REASON_COPYRIGHT:
      return supportText(context, "support.report.reason.copyright");
    case spb::FILE_REPORT_REASON_PRIVACY:
      return supportText(context, "support.report.reason.privacy");
    case spb::FILE_REPORT_REASON_FRAUD:
      return supportText(context, "support.report.reason.fraud");
    case spb::FILE_REPORT_REASON_MISLEADING:
      return supportText(context, "support.report.reason.misleading");
    default:
      return supportText(context, "support.report.reason.other");
  }
}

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
  setTabChangesFocus(true);
  const int line = QFontMetrics(font()).lineSpacing();
  setMinimumHeight(line * minLines + 18);
  setMaximumHeight(line * maxLines + 18);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = toPlainText();
    if (text.size() <= maxLength_) {
      return;
    }
    const QSignalBlocker block(this);
    setPlainText(text.left(maxLength_));
    moveCursor(QTextCursor::End);
  });
}

}  // namespace features::support

/*
 * Builds the canonical text that identifies a resolution of an approval. Answers are sorted, each
 * value is given a type prefix, and each part is prefixed with its length before the parts are
 * joined. The same resolution therefore gives the same text whatever order its questions were
 * answered in.
 */
#include "features/agent/domain/models/run_approval.h"

#include "core/utils/number_text.h"

#include <algorithm>

namespace features::agent {

namespace {

// The length lets a text hold the separators without being taken for several parts: "a|b" becomes
// "3:a|b".
QString part(const QString& text) { return QString::number(text.size()) + QLatin1Char(':') + text; }

// std::visit needs an overload for each alternative of RunApprovalInputValue, so a new alternative
// does not compile until it is handled here.
struct CanonicalValue {
  QString operator()(const RunTextInputValue& v) const { return QStringLiteral("text:") + v.text; }
  QString operator()(const RunSecretInputValue&) const { return QStringLiteral("secret:[protected]"); }
  QString operator()(const RunBooleanInputValue& v) const {
    return QStringLiteral("boolean:") + (v.value ? QStringLiteral("true") : QStringLiteral("false"));
  }
  QString operator()(const RunIntegerInputValue& v) const { return QStringLiteral("integer:") + QString::number(v.value); }
  QString operator()(const RunNumberInputValue& v) const {
    return QStringLiteral("number:") + core::utils::formatDouble(v.value);
  }
  QString operator()(const RunSelectionsInputValue& v) const {
    // Sorts a copy, so picking b then a gives the same text as a then b.
    QStringList sorted = v.values;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return QStringLiteral("selections:") + sorted.join(QChar(0x1F));
  }
  QString operator()(const RunLegacyTextInputValue& v) const { return QStringLiteral("legacy:") + v.text; }
};

}  // namespace

QString runApprovalDecisionName(RunApprovalDecision decision) {
  switch (decision) {
    case RunApprovalDecision::approve: return QStringLiteral("approve");
    case RunApprovalDecision::reject: return QStringLiteral("reject");
    case RunApprovalDecision::cancel: return QStringLiteral("cancel");
    case RunApprovalDecision::answer: return QStringLiteral("answer");
  }
  return QStringLiteral("approve");
}

QString canonicalResolutionText(const QString& approvalId, RunApprovalDecision decision,
                                QList<RunApprovalAnswerInput> answers) {
  // QString::compare without a locale is ordinal over UTF-16 code units.
  std::stable_sort(answers.begin(), answers.end(), [](const RunApprovalAnswerInput& a, const RunApprovalAnswerInput& b) {
    // Stable, so answers that share a question id keep their given order.
    return a.questionId.compare(b.questionId) < 0;
  });
  // The empty third part still holds its place as "0:". Approving "ap1" without answers gives
  // "3:ap1|7:approve|0:".
  QStringList parts{part(approvalId), part(runApprovalDecisionName(decision)), part(QString())};
  for (const auto& answer : answers) {
    parts.append(part(answer.questionId));
    parts.append(part(std::visit(CanonicalValue{}, answer.value)));
  }
  return parts.join(QLatin1Char('|'));
}

}  // namespace features::agent

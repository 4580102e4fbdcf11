/*
 * Stands in for the support server so that tests can decide each answer and read back what was
 * asked. Calls are recorded before any failure or wait, so a failed or held one counts too.
 * Listings are answered from the scripted pages, details from the cases, and the three kinds of
 * submission share one answer. Nothing links these: a submission or an acknowledgement changes no
 * page, so a test scripts the later state itself.
 */
#pragma once

// A support repository for tests: scripted pages per role, cases by id, and a record of every
// call; an operation fails with the given exception while one is set.

#include "core/async/completer.h"
#include "features/support/domain/support_repository.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace features::support {

// The fake keeps its pages by role.
inline size_t qHash(SupportCaseDeliveryRole role, size_t seed = 0) noexcept {
  // Lives in the enum's namespace so that QHash finds it by argument-dependent lookup; the leading
  // :: picks Qt's overload for int.
  return ::qHash(static_cast<int>(role), seed);
}

}  // namespace features::support

namespace features::support::testing {

class FakeSupportRepository : public SupportRepository {
 public:
  // Filled by position in submitFeedback, so the order of the fields must match the braces there.
  struct FeedbackCall {
    QString clientOperationId;
    AppFeedbackCategory category = AppFeedbackCategory::unspecified;
    QString subject, content, contactEmail;
    bool diagnosticsAuthorized = false;
    std::optional<DiagnosticOperationReference> diagnosticOperation;
  };
  // Shared by both kinds of report: the receipt is set only for a LAN file, whose transfer and
  // peer stay empty.
  struct ReportCall {
    QString clientOperationId, transferId, providerPeerId, details;
    FileReportReason reason = FileReportReason::unspecified;
    std::optional<LanDeliveryReceipt> receipt;
  };
  struct AckCall {
    QString caseId;
    SupportCaseDeliveryRole role = SupportCaseDeliveryRole::unspecified;
    quint64 revision = 0;
  };

  // The pages of a role by the token asked for ("" is the first).
  QHash<SupportCaseDeliveryRole, QHash<QString, SupportCasePage>> pages;
  QHash<QString, SupportCaseDetail> cases;
  std::exception_ptr listFailure;
  std::exception_ptr submitFailure;
  // While set, submissions wait for it (to hold a submission in flight).
  std::shared_ptr<core::async::Completer<void>> submitGate;

  QList<QPair<SupportCaseDeliveryRole, QString>> listCalls;
  QStringList getCalls;
  QList<AckCall> ackCalls;
  QList<FeedbackCall> feedbackCalls;
  QList<ReportCall> reportCalls;

  // Replaces every page the role had with this single first one.
  void setCases(SupportCaseDeliveryRole role, const QList<SupportCase>& list) {
    pages[role] = {{QString(), SupportCasePage{list, QString(), false}}};
  }

  QCoro::Task<SupportCasePage> listCases(SupportCaseDeliveryRole role, QString token) override {
    listCalls.append({role, token});
    if (listFailure) {
      std::rethrow_exception(listFailure);
    }
    // value() gives a default page for an unknown role or token, and adds no entry.
    co_return pages.value(role).value(token);
  }
  // The role is ignored and not recorded; an unknown id gives a default detail.
  QCoro::Task<SupportCaseDetail> getCase(QString caseId, SupportCaseDeliveryRole) override {
    getCalls.append(caseId);
    co_return cases.value(caseId);
  }
  QCoro::Task<void> acknowledge(QString caseId, SupportCaseDeliveryRole role, quint64 revision) override {
    ackCalls.append({caseId, role, revision});
    co_return;
  }
  QCoro::Task<SupportCase> submitFeedback(QString id, AppFeedbackCategory category, QString subject, QString content,
                                          QString email, bool authorized,
                                          std::optional<DiagnosticOperationReference> op) override {
    feedbackCalls.append({id, category, subject, content, email, authorized, op});
    co_return co_await answer();
  }
  QCoro::Task<SupportCase> submitFileReport(QString id, QString transferId, QString peer, FileReportReason reason,
                                            QString details) override {
    // The details come before the reason here, unlike in the parameters.
    reportCalls.append({id, transferId, peer, details, reason, std::nullopt});
    co_return co_await answer();
  }
  QCoro::Task<SupportCase> submitLANFileReport(QString id, LanDeliveryReceipt receipt, FileReportReason reason,
                                               QString details) override {
    reportCalls.append({id, QString(), QString(), details, reason, receipt});
    co_return co_await answer();
  }

 private:
  QCoro::Task<SupportCase> answer() {
    // The local copy keeps the completer alive during the wait, even if the test resets submitGate
    // meanwhile.
    if (auto gate = submitGate) {
      co_await gate->future();
    }
    // Checked after the gate, so a test can still choose the failure while the submission is held.
    if (submitFailure) {
      std::rethrow_exception(submitFailure);
    }
    SupportCase created;
    created.caseId = QStringLiteral("created");
    co_return created;
  }
};

}  // namespace features::support::testing

#pragma once

// A support repository for tests: scripted pages per role, cases by id, and a record of every
// call; an operation fails with the given exception while one is set.

#include "core/async/completer.h"
#include "features/support/data/support_repository.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace features::support::testing {

class FakeSupportRepository : public SupportRepository {
 public:
  struct FeedbackCall {
    QString clientOperationId;
    spb::AppFeedbackCategory category = spb::APP_FEEDBACK_CATEGORY_UNSPECIFIED;
    QString subject, content, contactEmail;
    bool diagnosticsAuthorized = false;
    std::optional<spb::DiagnosticOperationReference> diagnosticOperation;
  };
  struct ReportCall {
    QString clientOperationId, transferId, providerPeerId, details;
    spb::FileReportReason reason = spb::FILE_REPORT_REASON_UNSPECIFIED;
    std::optional<vantrel::facade::lan_share::LANDeliveryReceipt> receipt;
  };
  struct AckCall {
    QString caseId;
    spb::SupportCaseDeliveryRole role = spb::SUPPORT_CASE_DELIVERY_ROLE_UNSPECIFIED;
    quint64 revision = 0;
  };

  // The pages of a role by the token asked for ("" is the first).
  QHash<int, QHash<QString, spb::ListSupportCasesResponse>> pages;
  QHash<QString, spb::GetSupportCaseResponse> cases;
  std::exception_ptr listFailure;
  std::exception_ptr submitFailure;
  // While set, submissions wait for it (to hold a submission in flight).
  std::shared_ptr<core::async::Completer<void>> submitGate;

  QList<QPair<int, QString>> listCalls;
  QStringList getCalls;
  QList<AckCall> ackCalls;
  QList<FeedbackCall> feedbackCalls;
  QList<ReportCall> reportCalls;

  void setCases(spb::SupportCaseDeliveryRole role, const QList<spb::SupportCase>& list) {
    spb::ListSupportCasesResponse page;
    for (const auto& c : list) {
      *page.add_support_cases() = c;
    }
    pages[role] = {{QString(), page}};
  }

  QCoro::Task<spb::ListSupportCasesResponse> listCases(spb::SupportCaseDeliveryRole role, QString token) override {
    listCalls.append({role, token});
    if (listFailure) {
      std::rethrow_exception(listFailure);
    }
    co_return pages.value(role).value(token);
  }
  QCoro::Task<spb::GetSupportCaseResponse> getCase(QString caseId, spb::SupportCaseDeliveryRole) override {
    getCalls.append(caseId);
    co_return cases.value(caseId);
  }
  QCoro::Task<void> acknowledge(QString caseId, spb::SupportCaseDeliveryRole role, quint64 revision) override {
    ackCalls.append({caseId, role, revision});
    co_return;
  }
  QCoro::Task<spb::SupportCase> submitFeedback(QString id, spb::AppFeedbackCategory category, QString subject,
                                               QString content, QString email, bool authorized,
                                               std::optional<spb::DiagnosticOperationReference> op) override {
    feedbackCalls.append({id, category, subject, content, email, authorized, op});
    co_return co_await answer();
  }
  QCoro::Task<spb::SupportCase> submitFileReport(QString id, QString transferId, QString peer,
                                                 spb::FileReportReason reason, QString details) override {
    reportCalls.append({id, transferId, peer, details, reason, std::nullopt});
    co_return co_await answer();
  }
  QCoro::Task<spb::SupportCase> submitLANFileReport(QString id, vantrel::facade::lan_share::LANDeliveryReceipt receipt,
                                                    spb::FileReportReason reason, QString details) override {
    reportCalls.append({id, QString(), QString(), details, reason, receipt});
    co_return co_await answer();
  }

 private:
  QCoro::Task<spb::SupportCase> answer() {
    if (auto gate = submitGate) {
      co_await gate->future();
    }
    if (submitFailure) {
      std::rethrow_exception(submitFailure);
    }
    spb::SupportCase created;
    created.set_case_id("created");
    co_return created;
  }
};

}  // namespace features::support::testing

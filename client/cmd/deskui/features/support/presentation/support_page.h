#pragma once

// The support centre at "/settings/support": the feedback form, the cases the user filed, the
// cases about the user (the session's lists, support_cases.h), and the completed downloads with
// their report action. Opening a case shows it and acknowledges it once its dialog closes.

#include "core/async/clock.h"
#include "core/state/consumer.h"
#include "features/support/domain/support_cases.h"
#include "features/support/domain/support_repository.h"
#include "features/support/presentation/support_feedback_form.h"
#include "features/support/presentation/support_list.h"

#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class LazyTabView;
}

namespace features::support {


class SupportPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr core::async::Duration kDefaultRefreshInterval{30000};
  enum Tab { submitTab = 0, mineTab = 1, receivedTab = 2, downloadsTab = 3 };

  explicit SupportPage(core::async::Duration refreshInterval = kDefaultRefreshInterval, QWidget* parent = nullptr);

  [[nodiscard]] core::async::Duration refreshInterval() const { return refreshInterval_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }
  [[nodiscard]] SupportFeedbackForm* feedbackForm() const;
  // The case list on show, null on the other tabs or while no list is shown.
  [[nodiscard]] SupportListView* caseList() const { return caseList_; }
  [[nodiscard]] QList<SupportCase> mine() const;
  [[nodiscard]] QList<SupportCase> received() const;
  // The failure of the last listing the page asked to hear of, in the page's language.
  [[nodiscard]] QString error() const;
  [[nodiscard]] bool loading() const;

  QCoro::Task<> loadCases(bool silent = false);
  QCoro::Task<> submit();
  QCoro::Task<> openCase(SupportCase supportCase);

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupTabs(QVBoxLayout* column);
  void showCaseList(const SupportCaseLists& lists);
  [[nodiscard]] SupportCaseLists lists() const;
  // The form in the language of the texts shown now: built before the page had its texts (or in
  // another language) it is built again, the draft kept.
  void buildFeedbackForm();
  void tabChanged(int index);
  [[nodiscard]] std::shared_ptr<SupportRepository> repository();
  void postError(std::exception_ptr failure);

  core::async::Duration refreshInterval_;
  std::shared_ptr<SupportRepository> repository_;
  FeedbackDraft draft_;
  bool submitting_ = false;
  core::async::Timer timer_;

  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* refresh_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
  QPointer<QWidget> formHost_;
  QPointer<SupportFeedbackForm> form_;
  int formLanguage_ = -1;  // the language of the form's texts; -1 before the page had a table
  QPointer<QWidget> caseHost_;
  QPointer<SupportListView> caseList_;
  QPointer<QWidget> bodyHost_;  // the case host the shown view was built in
  QString bodyShown_;           // which view it is, with its message
};

}  // namespace features::support

/*
 * Shows the support page: a header with back and refresh, and four tabs for feedback, the user's
 * own cases, received cases and completed downloads. Case data lives in supportCasesProvider;
 * loadCases() asks its notifier to load, and updateView() and tabChanged() pass the resulting
 * lists to showCaseList(). The page owns the feedback draft and the submitting flag, so both
 * outlast a rebuild of the form. Coroutines that use the page after a wait hold a QPointer to it
 * and check that before touching members.
 */
#include "features/support/presentation/support_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/support/domain/support_inbox.h"
#include "features/support/presentation/completed_downloads_tab.h"
#include "features/support/presentation/support_case_dialog.h"
#include "features/support/presentation/support_labels.h"
#include "features/support/presentation/support_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::support {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Walks up from the widget to the nearest NavigationShell. Outside a shell the result is null, and
// the back button then does nothing.
core::router::Router* routerOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      return shell->router();
    }
  }
  return nullptr;
}

QToolButton* iconButton(QWidget* parent, const QString& name, const QString& icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(22, 22));
  // The colour is drawn into the icon, so a new theme needs a new icon rather than a new style
  // sheet.
  core::theme::onThemeChange(button, [button, icon] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(button).onSurface), 22));
  });
  return button;
}

}  // namespace

SupportPage::SupportPage(core::async::Duration refreshInterval, QWidget* parent)
    : ConsumerWidget(parent), refreshInterval_(refreshInterval) {
  setObjectName(QStringLiteral("support_page"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupHeader(column);
  setupTabs(column);
  core::theme::onThemeChange(this, [this] {
    // The selector names this page, so the background is not inherited by the widgets inside it.
    setStyleSheet(QStringLiteral("QWidget#support_page { background: %1; }")
                      .arg(core::theme::cssColor(ThemeContextX::scheme(this).surface)));
  });
}

void SupportPage::setupHeader(QVBoxLayout* column) {
  auto* header = new QHBoxLayout();
  header->setContentsMargins(Spacing::md, Spacing::md, Spacing::xl, Spacing::none);
  header->setSpacing(Spacing::md);
  back_ = iconButton(this, QStringLiteral("support_back"), QStringLiteral("arrow_back"));
  connect(back_, &QToolButton::clicked, this, [this] {
    if (auto* router = routerOf(this)) {
      // A page opened directly has nothing to pop, so back leads to the settings instead.
      if (router->canPop()) {
        router->pop();
      } else {
        router->go(QStringLiteral("/settings"));
      }
    }
  });
  title_ = new QLabel(this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  refresh_ = iconButton(this, QStringLiteral("support_refresh"), QStringLiteral("refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { loadCases(); });
  header->addWidget(back_);
  header->addWidget(title_, 1);
  header->addWidget(refresh_);
  column->addLayout(header);
}

void SupportPage::setupTabs(QVBoxLayout* column) {
  // Tabs are addressed by index everywhere else, so they must be added in the order submit, mine,
  // received, downloads.
  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->setObjectName(QStringLiteral("support_tabs"));
  tabs_->addTab(QString(), [this]() -> QWidget* {
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("support_feedback_host"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(Insets::none);
    formHost_ = host;
    buildFeedbackForm();
    return host;
  });
  // Both case tabs use the same builder, and each build stores its host in caseHost_.
  // showCaseList() fills the host stored last and picks the mine or received list by the current
  // index.
  for (int i = 0; i < 2; ++i) {
    tabs_->addTab(QString(), [this]() -> QWidget* {
      auto* host = new QWidget();
      host->setObjectName(QStringLiteral("support_case_host"));
      auto* layout = new QVBoxLayout(host);
      layout->setContentsMargins(Insets::none);
      caseHost_ = host;
      return host;
    });
  }
  tabs_->addTab(QString(), [this]() -> QWidget* { return new CompletedDownloadsTab(repository()); });
  column->addWidget(tabs_, 1);
  connect(tabs_, &core::widgets::LazyTabView::currentChanged, this, [this](int index) { tabChanged(index); });
}

// Kept after the first successful read. Without a scope the result is null and nothing is stored,
// so a later call tries again; callers must handle null.
std::shared_ptr<SupportRepository> SupportPage::repository() {
  if (!repository_) {
    if (auto* container = scope()) {
      repository_ = container->read(supportRepositoryProvider);
    }
  }
  return repository_;
}

SupportFeedbackForm* SupportPage::feedbackForm() const {
  return tabs_->currentIndex() == submitTab ? form_.data() : nullptr;
}

// Replaces the form with one in the current language. The new form gets a pointer to draft_, which
// belongs to the page, so text held there survives the swap. On the first build the delete acts on
// null and does nothing.
void SupportPage::buildFeedbackForm() {
  if (!formHost_) {
    return;
  }
  auto* container = scope();
  const auto texts = container != nullptr ? container->read(core::i18n::effectiveI18nProvider) : std::nullopt;
  // -1 stands for no translation table, so a table that arrives later counts as a change of
  // language in updateView().
  formLanguage_ = texts ? static_cast<int>(texts->language()) : -1;
  delete form_.data();
  form_ = new SupportFeedbackForm(&draft_, submitting_, [this] { submit(); }, this, formHost_);
  formHost_->layout()->addWidget(form_);
}

void SupportPage::attachedToScope() {
  QPointer<SupportPage> self(this);
  // A tick loads only while the page is visible with a case tab in front, so a hidden page causes
  // no periodic requests. The QPointer covers a tick that arrives after the page is gone.
  timer_ = core::async::periodic(refreshInterval_, [self] {
    if (self && self->isVisible() &&
        (self->tabs_->currentIndex() == mineTab || self->tabs_->currentIndex() == receivedTab)) {
      self->loadCases(true);
    }
  });
}

void SupportPage::tabChanged(int index) {
  scheduleUpdate();
  if (index == mineTab || index == receivedTab) {
    // The lists already held are shown at once, before the load, so switching tabs does not wait
    // for an answer.
    showCaseList(lists());
    loadCases();
  }
}

// Without a scope this is an empty value with no failure, so the accessors below need no check of
// their own for the lists.
SupportCaseLists SupportPage::lists() const {
  auto* container = scope();
  return container != nullptr ? container->read(supportCasesProvider) : SupportCaseLists{};
}

QList<SupportCase> SupportPage::mine() const { return lists().mine; }

QList<SupportCase> SupportPage::received() const { return lists().received; }

bool SupportPage::loading() const { return lists().loading; }

QString SupportPage::error() const {
  const auto failure = lists().failure;
  auto* container = scope();
  if (!failure || container == nullptr) return {};
  return core::paging::listFailureText(container->read(core::i18n::effectiveI18nProvider), failure);
}

void SupportPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto cases = watch(supportCasesProvider);
  title_->setText(supportText(table, "support.title"));
  // Unlike the support keys, this shared key carries a fallback wording for when the lookup finds
  // nothing.
  const QString back = core::i18n::tr(table, QStringLiteral("common.back"), QString::fromUtf8("返回"));
  back_->setToolTip(back);
  back_->setAccessibleName(back);
  const QString refresh = supportText(table, "support.refresh");
  refresh_->setToolTip(refresh);
  refresh_->setAccessibleName(refresh);
  // Refresh acts on the case lists, so it is hidden on the other two tabs. While a load runs it is
  // disabled, which prevents a second click from starting another.
  refresh_->setVisible(tabs_->currentIndex() == mineTab || tabs_->currentIndex() == receivedTab);
  refresh_->setEnabled(!cases.loading);
  tabs_->setTabText(submitTab, supportText(table, "support.tab.submit"));
  tabs_->setTabText(mineTab, supportText(table, "support.tab.mine"));
  tabs_->setTabText(receivedTab, supportText(table, "support.tab.received"));
  tabs_->setTabText(downloadsTab, supportText(table, "support.tab.downloads"));
  // The form is rebuilt only when the language differs from the one it was built with. Rebuilding
  // on each update would take the focus away from someone typing.
  if (formHost_ && (table ? static_cast<int>(table->language()) : -1) != formLanguage_) {
    buildFeedbackForm();
  }
  if (auto* form = feedbackForm()) {
    form->setSubmitting(submitting_);
  }
  showCaseList(cases);
}

// Works in two steps: first it picks which view the host needs and rebuilds on a change, then, if
// that view is the list, it syncs the rows. Frequent refreshes therefore reach the rows without
// replacing the list around them.
void SupportPage::showCaseList(const SupportCaseLists& lists) {
  const int index = tabs_->currentIndex();
  if (!caseHost_ || (index != mineTab && index != receivedTab)) {
    caseList_ = nullptr;
    return;
  }
  const auto& cases = index == mineTab ? lists.mine : lists.received;
  // lists() reports no failure when there is no scope, so that path does not reach the scope()
  // call here.
  const QString error = lists.failure ? core::paging::listFailureText(
                                            scope()->read(core::i18n::effectiveI18nProvider), lists.failure)
                                      : QString();
  // Which view the list shows (and its message); only a change of it builds the host again.
  QString body;
  // Loading and error views appear only when there are no cases to show. With three cases on
  // screen, a reload or a failed refresh leaves body at "list" and the rows stay.
  if (lists.loading && cases.isEmpty()) {
    body = QStringLiteral("loading");
  } else if (!error.isEmpty() && cases.isEmpty()) {
    body = QStringLiteral("error\n") + error + QLatin1Char('\n') + supportText(this, "support.retry");
  } else if (cases.isEmpty()) {
    body = QStringLiteral("empty\n") + supportText(this, "support.list.empty");
  } else {
    body = QStringLiteral("list");
  }
  // The host is compared too, because a newly built tab is empty even when its body text equals
  // the last one shown. The message is part of body, so a different error or a change of language
  // also rebuilds the view.
  if (caseHost_ != bodyHost_ || body != bodyShown_) {
    bodyHost_ = caseHost_;
    bodyShown_ = body;
    // Cleared first because the old list goes with the old content; the loading, error and empty
    // views leave it null, which ends the function below.
    caseList_ = nullptr;
    // The branches must match the ones that set body, or the stored description would not fit the
    // view. Locals are captured by reference, so the lambda has to run before this function
    // returns.
    core::widgets::rebuildKeepingPlace(caseHost_->layout(), [this, &cases, &lists, &error] {
      QWidget* view = nullptr;
      if (lists.loading && cases.isEmpty()) {
        view = supportLoadingView(caseHost_);
      } else if (!error.isEmpty() && cases.isEmpty()) {
        view = supportErrorView(caseHost_, error, supportText(this, "support.retry"), [this] { loadCases(); });
      } else if (cases.isEmpty()) {
        view = supportMessageView(caseHost_, supportText(this, "support.list.empty"));
      } else {
        caseList_ = new SupportListView([this] { loadCases(); }, caseHost_);
        view = caseList_;
      }
      caseHost_->layout()->addWidget(view);
    });
  }
  if (!caseList_) {
    return;
  }
  QStringList keys;
  for (const auto& c : cases) keys << c.caseId;
  // New rows start blank with a callback that does nothing. It has to be there: a row made without
  // one is read-only and would ignore the setOnTap() that follows.
  caseList_->syncRows(
      keys, [](qsizetype) { return new SupportListRow(QString(), QString(), QString(), nullptr, [] {}); },
      [this, &cases](SupportListRow& row, qsizetype i) {
        const auto& c = cases[i];
        const QString subtitle =
            supportStatusLabel(this, c.status) + QStringLiteral(" \u00B7 ") + c.contentPreview;
        row.setContent(c.acknowledged ? QStringLiteral("mark_email_read") : QStringLiteral("mark_email_unread"),
                       c.subject, subtitle);
        // The case is captured by copy, since the list it came from may be replaced before the
        // tap. Setting it on each sync makes a kept row open the latest data.
        row.setOnTap([this, c] { openCase(c); });
        row.setObjectName(core::debug::MCPDebugKeys::supportCase(c.caseId));
      });
}

// Callers drop the returned task; a QCoro task starts at once and runs on without it. No member is
// touched after the wait, so the page needs no QPointer here.
QCoro::Task<> SupportPage::loadCases(bool silent) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // The lists are the session's: signed out nothing is listed, and the page shows what they hold.
  co_await container->read(supportCasesProvider.notifier()).load(silent);
}

// Sends the draft once its checks pass; an incomplete draft returns without a message. Success
// resets the draft and moves to the user's own cases, while failure keeps the draft for another
// try.
QCoro::Task<> SupportPage::submit() {
  if (submitting_) {
    co_return;
  }
  const QString subject = core::utils::trimmed(draft_.subject);
  const QString content = core::utils::trimmed(draft_.content);
  const QString operationId = core::utils::trimmed(draft_.operationId);
  if (subject.isEmpty() || content.isEmpty()) {
    co_return;
  }
  // An operation id needs both consent and a kind. An id of "op-1" with kind unspecified stops
  // here, whereas an empty id passes and is sent without a reference.
  if (!operationId.isEmpty() &&
      (!draft_.diagnosticsAuthorized || draft_.operationKind == DiagnosticOperationKind::unspecified)) {
    co_return;
  }
  auto repo = repository();
  if (!repo) {
    co_return;
  }
  QPointer<SupportPage> self(this);
  // Set before the first wait, so a second click during the request returns at the top.
  submitting_ = true;
  scheduleUpdate();
  std::optional<DiagnosticOperationReference> reference;
  if (!operationId.isEmpty()) {
    reference = DiagnosticOperationReference{draft_.operationKind, operationId};
  }
  try {
    (void)co_await repo->submitFeedback(QUuid::createUuid().toString(QUuid::WithoutBraces), draft_.category, subject,
                                        content, core::utils::trimmed(draft_.email), draft_.diagnosticsAuthorized,
                                        reference);
    if (!self) {
      co_return;
    }
    // The category is the one choice kept for the next message. draft_ is assigned in place
    // because the form holds its address.
    const auto category = draft_.category;
    draft_ = FeedbackDraft{};
    draft_.category = category;
    // Cleared before the tab switch, so updates that the switch sets off no longer see a running
    // submit.
    submitting_ = false;
    if (auto* container = scope()) {
      container->read(core::feedback::appFeedbackProvider.notifier()).success(supportText(this, "support.submit.success"));
    }
    tabs_->setCurrentIndex(mineTab);
    loadCases();
  } catch (...) {
    // The page may have been closed while the request ran, in which case the failure is dropped.
    if (!self) {
      co_return;
    }
    postError(std::current_exception());
  }
  // Reached after success and failure alike, so the form can be used again either way.
  submitting_ = false;
  scheduleUpdate();
}

void SupportPage::postError(std::exception_ptr failure) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                          core::services::publicErrorMessage(failure));
  }
}

// The case is taken by value because a reference from the row's callback could end while this
// coroutine waits.
QCoro::Task<> SupportPage::openCase(SupportCase supportCase) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<SupportPage> self(this);
  try {
    const auto detail = co_await container->read(supportCasesProvider.notifier()).detail(std::move(supportCase));
    // An empty detail opens no dialog and shows no error.
    if (!self || !detail) {
      co_return;
    }
    // Waiting for the dialog puts the acknowledgement after the case has been shown.
    co_await showSupportCaseDialog(this, *detail);
    if (!self) {
      co_return;
    }
    // Acknowledged in the session that showed it only: a dialog that ended with it acknowledges nothing.
    if (!detail->supportCase.acknowledged) {
      co_await container->read(supportCasesProvider.notifier()).acknowledge(detail->supportCase);
    }
  } catch (...) {
    // Failures from loading, showing and acknowledging all arrive here, and are reported only if
    // the page still exists.
    if (self) {
      postError(std::current_exception());
    }
  }
}

}  // namespace features::support

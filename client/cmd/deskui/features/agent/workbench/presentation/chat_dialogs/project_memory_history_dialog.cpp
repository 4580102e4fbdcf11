/*
 * Lists what is remembered about a project and lets the user forget an entry, rebuild the index or
 * import a bundle. The list widget watches the history provider and matches one card to each entry
 * by id. The actions do not edit the cards themselves: they ask for confirmation, call the toolbar
 * services and then invalidate the memory providers, and the fresh history comes back through the
 * watch. Since their coroutines can outlive the widgets, a QPointer guards the widget and a
 * liveness token the scope, each checked before use after a wait.
 */
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

QString t(const QWidget* context, const QString& key) { return core::i18n::tr(context, key); }

// The name completes the translation key "llm.memory_history.trust.", so changing it here breaks
// the lookup. A value outside the enum also reads as a candidate. The switch has no default label,
// which lets the compiler warn about an enumerator that is not handled.
const char* trustName(ProjectMemoryTrust trust) {
  switch (trust) {
    case ProjectMemoryTrust::userAsserted:
      return "userAsserted";
    case ProjectMemoryTrust::verified:
      return "verified";
    case ProjectMemoryTrust::candidate:
      break;
  }
  return "candidate";
}

// Completes the key "llm.memory_history.origin." in the same way, and whatever is not listed reads
// as unknown.
const char* originName(ProjectMemoryOrigin origin) {
  switch (origin) {
    case ProjectMemoryOrigin::userMessage:
      return "userMessage";
    case ProjectMemoryOrigin::assistantOutput:
      return "assistantOutput";
    case ProjectMemoryOrigin::toolOutput:
      return "toolOutput";
    case ProjectMemoryOrigin::externalResource:
      return "externalResource";
    case ProjectMemoryOrigin::unknown:
      break;
  }
  return "unknown";
}

// Revocation wins over expiry, so an entry that is both reads as revoked. The word serves as the
// end of a translation key and also picks the marker colour in MemoryCard::present().
QString shownStatus(const ProjectMemory& memory) {
  if (memory.status == ProjectMemoryStatus::revoked) return QStringLiteral("revoked");
  return memory.isExpired() ? QStringLiteral("expired") : QStringLiteral("active");
}

// The services turn the exception into the text the user sees. Without a scope there is neither a
// service nor a notifier, and the failure goes unreported.
void reportFailure(QWidget* context, const std::exception_ptr& failure) {
  auto* scope = core::state::findScope(context);
  if (!scope) return;
  const auto services = scope->read(chatToolbarServicesProvider);
  scope->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                    services.publicMessage(failure));
}

// The history, the candidates and the concept graph are separate providers over the project's
// memory, so a change has to invalidate all three or one of them would keep its old content. A
// null scope is accepted because findScope() may find none.
void reloadMemory(core::state::ProviderContainer* scope, const QString& projectId) {
  if (!scope) return;
  scope->invalidate(projectMemoryHistoryProvider(projectId));
  scope->invalidate(currentProjectMemoryCandidatesProvider);
  scope->invalidate(currentProjectConceptGraphProvider);
}

// One remembered entry. The constructor only lays out blank widgets, present() fills them and may
// do so again for the same card, and forget() works on the entry shown last.
class MemoryCard final : public QFrame {
 public:
  MemoryCard(QString projectId, QWidget* parent) : QFrame(parent), projectId_(std::move(projectId)) {
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::xs);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(Spacing::md);
    chip_ = new QLabel(this);
    tags->addWidget(chip_);
    trust_ = new QLabel(this);
    tags->addWidget(trust_);
    origin_ = new QLabel(this);
    tags->addWidget(origin_);
    tags->addStretch(1);
    column->addLayout(tags);
    // What the agent remembered, as it wrote it: the start, and the rest on asking.
    text_ = new core::widgets::OutsideTextLabel(this);
    column->addWidget(text_);
    reason_ = new QLabel(this);
    core::theme::setTextRole(reason_, core::theme::TextRole::bodySmall);
    column->addWidget(reason_);
    supersede_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(supersede_, core::theme::TextRole::bodySmall);
    supersede_->setWordWrap(true);
    column->addWidget(supersede_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    forget_ = core::widgets::settings_parts::button(this, "text", QStringLiteral("delete_forever"));
    connect(forget_, &QPushButton::clicked, this, [this] { forget(); });
    row->addWidget(forget_);
    column->addLayout(row);
  }

  // A reload presents a changed entry on the same card, so each optional line has its visibility
  // set both ways. A hidden line may keep its old text, which is replaced before it is shown
  // again.
  void present(const ProjectMemory& memory) {
    memory_ = memory;
    const QString slug = core::debug::MCPDebugKeys::slug(memory_.itemId);
    setObjectName(QStringLiteral("llm_project_memory_history_item_") + slug);
    const auto& scheme = ThemeContextX::scheme(this);
    const auto& status = ThemeContextX::statusVisual(this);
    const QString shown = shownStatus(memory_);
    // What is neither active nor expired here is revoked, which takes the warning colour.
    const QColor marker = shown == QLatin1String("active")    ? toQColor(status.success)
                          : shown == QLatin1String("expired") ? toQColor(scheme.outline)
                                                              : toQColor(status.warning);
    const QString statusText = t(this, QStringLiteral("llm.memory_history.status.") + shown);
    // The label is rich text for the coloured dot, so the translated status is escaped and cannot
    // be read as markup.
    const QString chip = QStringLiteral("<span style=\"color:%1\">●</span> %2").arg(marker.name(), statusText.toHtmlEscaped());
    // plain-text-ok: rich on purpose, a colour name and an escaped text
    if (chip_->text() != chip) chip_->setText(chip);
    // Gives assistive tools the status alone, without the dot and the markup.
    chip_->setAccessibleName(statusText);
    trust_->setText(t(this, QStringLiteral("llm.memory_history.trust.") + QLatin1String(trustName(memory_.trust))));
    origin_->setText(t(this, QStringLiteral("llm.memory_history.origin.") + QLatin1String(originName(memory_.origin))));
    text_->setText(memory_.text);
    const bool revoked = memory_.status == ProjectMemoryStatus::revoked;
    if (revoked) {
      reason_->setText(t(this, memory_.revocationReason == ProjectMemoryRevocationReason::corrected
                                   ? QStringLiteral("llm.memory_history.reason.corrected")
                                   : QStringLiteral("llm.memory_history.reason.userRequest")));
      reason_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(scheme.onSurfaceVariant).name()));
    }
    reason_->setVisible(revoked);
    const bool linked = !memory_.supersededByItemId.isEmpty() || !memory_.supersedesItemId.isEmpty();
    if (linked) {
      // An entry in the middle of a chain has both links. Only one line is shown, and its
      // replacement takes precedence over what it replaced.
      const bool replaced = !memory_.supersededByItemId.isEmpty();
      core::widgets::setPlainText(
          supersede_, core::i18n::tr(this, replaced ? QStringLiteral("llm.memory_history.replaced_by") : QStringLiteral("llm.memory_history.replaces"),
                                     std::nullopt,
                                     core::i18n::I18nArgs{{QStringLiteral("id"), replaced ? memory_.supersededByItemId : memory_.supersedesItemId}}));
    }
    supersede_->setVisible(linked);
    forget_->setObjectName(QStringLiteral("llm_project_memory_forget_") + slug);
    forget_->setText(t(this, QStringLiteral("llm.memory_history.forget")));
    forget_->setAccessibleName(forget_->text());
  }

 private:
  // Asks first, then forgets the entry through the services and reloads the memory views. busy_ is
  // set only after the answer, so a cancelled confirmation has nothing to reset.
  QCoro::Task<> forget() {
    if (busy_) co_return;
    QPointer<MemoryCard> self(this);
    auto* dialog = core::widgets::AppDialog::confirmDanger(
        window(), t(this, QStringLiteral("llm.memory_history.forget_title")),
        t(this, QStringLiteral("llm.memory_history.forget_message")),
        {.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel"), QStringLiteral("取消")),
         .confirmLabel = t(this, QStringLiteral("llm.memory_history.forget_confirm")),
         .confirmKey = QStringLiteral("llm_project_memory_forget_confirm")});
    // Anything but an explicit yes stops here, as does a card that went away while the question
    // was open.
    if (co_await core::widgets::AppDialog::result(dialog) != true || !self) co_return;
    auto* scope = core::state::findScope(this);
    if (!scope) co_return;
    busy_ = true;
    forget_->setEnabled(false);
    const auto services = scope->read(chatToolbarServicesProvider);
    // Project id and entry are copied into the coroutine, because the card may be destroyed during
    // the call or be given another version of its entry by present().
    const QString projectId = projectId_;
    const ProjectMemory memory = memory_;
    // The memory views reload after the card is gone, while their scope is there.
    const auto scopeAlive = scope->liveness();
    try {
      co_await services.forgetProjectMemory(memory, projectId);
      if (!scopeAlive.expired()) reloadMemory(scope, projectId);
    } catch (...) {
      // Reporting looks for the scope from the card upwards, so it needs the card to be there
      // still.
      if (self) reportFailure(this, std::current_exception());
    }
    if (self) {
      busy_ = false;
      // present() leaves the enabled state alone, so the button has to be enabled again here, for
      // instance to retry after a failure.
      forget_->setEnabled(true);
    }
  }

  QString projectId_;
  ProjectMemory memory_;
  QLabel* chip_ = nullptr;
  QLabel* trust_ = nullptr;
  QLabel* origin_ = nullptr;
  core::widgets::OutsideTextLabel* text_ = nullptr;
  QLabel* reason_ = nullptr;
  QLabel* supersede_ = nullptr;
  QPushButton* forget_ = nullptr;
  bool busy_ = false;
};

}  // namespace

// Shows one of four things: the ring, a failure text, the empty text or the cards. Through the
// watch in showRows() it is updated whenever the history provider changes, and that is how the
// result of forgetting, rebuilding or importing gets on screen.
class ProjectMemoryHistoryList final : public core::state::ConsumerWidget {
 public:
  ProjectMemoryHistoryList(QString projectId, QWidget* parent) : ConsumerWidget(parent), projectId_(std::move(projectId)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::md);
    ring_ = new core::widgets::ProgressRing(24, false, this);
    column_->addWidget(ring_, 0, Qt::AlignCenter);
    failure_ = core::widgets::plainLabel(QString(), this);
    failure_->setWordWrap(true);
    column_->addWidget(failure_);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("llm_project_memory_history_empty"));
    empty_->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xl));
    empty_->setAlignment(Qt::AlignCenter);
    column_->addWidget(empty_);
    cards_ = std::make_unique<core::widgets::KeyedRowList<MemoryCard>>(column_);
  }
  [[nodiscard]] int cards() const { return static_cast<int>(cards_->count()); }

 protected:
  void updateView() override {
    showRows();
    // The dialog sized itself before the history arrived: let it measure the rows again.
    updateGeometry();
    // The cast fails while the list is not inside such a dialog, and then there is nothing to fit.
    // The space is measured by the top-level window of the dialog's parent, or by the dialog
    // itself when it has no parent.
    if (auto* dialog = qobject_cast<core::widgets::ResponsiveDialog*>(window())) {
      dialog->fitToWindow(dialog->parentWidget() ? dialog->parentWidget()->window()->size() : dialog->size());
    }
  }

 private:
  void showRows() {
    // Watching, and not just reading, ties this widget to the provider, so that invalidating it in
    // reloadMemory() leads back here.
    const auto value = watch(projectMemoryHistoryProvider(projectId_));
    using Kind = std::remove_cvref_t<decltype(value)>::Kind;
    // A reload (after a change) leaves the history on screen until the answer comes, so that
    // the focus and the place stay; only the first load shows the ring.
    const bool reloading = value.kind() == Kind::Loading && value.hasValue();
    const bool loading = value.kind() == Kind::Loading && !reloading;
    const bool failed = value.kind() == Kind::Error;
    // The value is dereferenced only when there is one: either the history has arrived, or a
    // reload still holds the previous one. A failure empties the list, so old cards do not stand
    // beside the error text.
    const QList<ProjectMemory> shown = loading || failed ? QList<ProjectMemory>{} : *value.valuePtr();
    ring_->setVisible(loading);
    failure_->setVisible(failed);
    if (failed) {
      auto* scope = this->scope();
      // The error may be absent although the kind says failed, and then a null exception_ptr is
      // passed on. Without a scope the text stays blank.
      core::widgets::setPlainText(
          failure_, scope ? scope->read(chatToolbarServicesProvider).publicMessage(value.error() ? value.error()->exception : std::exception_ptr())
                          : QString());
    }
    empty_->setVisible(!loading && !failed && shown.isEmpty());
    empty_->setText(t(this, QStringLiteral("llm.memory_history.empty")));
    // Cards are matched by entry id, so an entry that is still in the history keeps its card,
    // along with a forget() that is under way on it.
    cards_->sync(
        shown, [](const ProjectMemory& memory) { return memory.itemId; },
        [this](const ProjectMemory&) { return new MemoryCard(projectId_, this); },
        [](MemoryCard& card, const ProjectMemory& memory) { card.present(memory); });
  }

  QString projectId_;
  QVBoxLayout* column_;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* failure_ = nullptr;
  QLabel* empty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MemoryCard>> cards_;
};

// Holds the list and the buttons between the two constructors, as the base class wants them in its
// options before this class has any members.
struct ProjectMemoryHistoryDialog::Parts {
  Options options;
  ProjectMemoryHistoryList* list = nullptr;
  QPushButton* rebuild = nullptr;
  QPushButton* import = nullptr;
  QPushButton* close = nullptr;
};

// projectId is copied for the argument as well as for the lambda. Function arguments have no fixed
// order of evaluation, so a move could empty the string before the lambda captured it.
ProjectMemoryHistoryDialog::ProjectMemoryHistoryDialog(QWidget* parent, QString projectId)
    : ProjectMemoryHistoryDialog(parent, projectId, [parent, projectId] {
        auto* parts = new Parts;
        parts->list = new ProjectMemoryHistoryList(projectId, nullptr);
        // The history arrives after the dialog is built, so the minimum size keeps some room for
        // the ring until there are cards to measure.
        parts->list->setMinimumWidth(320);
        parts->list->setMinimumHeight(96);
        parts->rebuild = core::widgets::settings_parts::button(nullptr, "text", QStringLiteral("refresh"));
        parts->rebuild->setObjectName(QStringLiteral("llm_project_memory_rebuild"));
        parts->rebuild->setText(t(parent, QStringLiteral("llm.memory_rebuild.action")));
        parts->import = core::widgets::settings_parts::button(nullptr, "text", QStringLiteral("upload"));
        parts->import->setObjectName(QStringLiteral("llm_project_memory_import"));
        parts->import->setText(t(parent, QStringLiteral("llm.memory_import.action")));
        parts->close = core::widgets::settings_parts::button(nullptr, "filled");
        parts->close->setObjectName(QStringLiteral("llm_project_memory_history_close"));
        parts->close->setText(core::i18n::tr(parent, QStringLiteral("common.close"), QStringLiteral("关闭")));
        auto* title = new QLabel(t(parent, QStringLiteral("llm.memory_history.title")));
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        parts->options = Options{.icon = QStringLiteral("manage_history"),
                                 .title = title,
                                 .content = parts->list,
                                 .actions = {parts->rebuild, parts->import, parts->close},
                                 .semanticLabel = title->text(),
                                 .scrollable = true,
                                 .barrierDismissible = true};
        return parts;
      }()) {}

// The base and list_ both read from parts before the unique_ptr takes it over. It is freed at the
// end of the constructor, so the click handlers capture only this.
ProjectMemoryHistoryDialog::ProjectMemoryHistoryDialog(QWidget* parent, QString projectId, Parts* parts)
    : ResponsiveDialog(parent, parts->options), projectId_(std::move(projectId)), list_(parts->list) {
  std::unique_ptr<Parts> owned(parts);
  setObjectName(QStringLiteral("llm_project_memory_history_dialog"));
  setAccessibleName(parts->options.semanticLabel);
  connect(parts->rebuild, &QPushButton::clicked, this, [this] { rebuild(); });
  connect(parts->import, &QPushButton::clicked, this, [this] { importBundle(); });
  connect(parts->close, &QPushButton::clicked, this, [this] { reject(); });
}

// Passes on the result of findScope() unchecked, since reloadMemory() accepts null.
void ProjectMemoryHistoryDialog::reloadMemoryViews() { reloadMemory(core::state::findScope(this), projectId_); }

void ProjectMemoryHistoryDialog::error(const std::exception_ptr& failure) { reportFailure(this, failure); }

// Asks for confirmation, rebuilds the index and then reloads the memory views, so the cards show
// the repaired entries. The success message reports how many items were scanned and how many were
// repaired.
QCoro::Task<> ProjectMemoryHistoryDialog::rebuild() {
  QPointer<ProjectMemoryHistoryDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  auto* confirm = core::widgets::AppDialog::confirm(
      this, t(this, QStringLiteral("llm.memory_rebuild.confirm_title")),
      t(this, QStringLiteral("llm.memory_rebuild.confirm_message")), t(this, QStringLiteral("llm.memory_rebuild.confirm")),
      {.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel"), QStringLiteral("取消")),
       .confirmKey = QStringLiteral("llm_project_memory_rebuild_confirm")});
  // The dialog has to be there still, because projectId_ is read from it a few steps below.
  if (co_await core::widgets::AppDialog::result(confirm) != true || !self) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  // This reference belongs to the scope and not to the dialog, so the liveness token decides
  // whether it may still be used after the call.
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const QString projectId = projectId_;
  // The result is still reported after the dialog closed, but not once its scope went too.
  const auto scopeAlive = scope->liveness();
  try {
    const auto report = co_await services.rebuildProjectMemoryIndex(projectId);
    if (scopeAlive.expired()) co_return;
    reloadMemory(scope, projectId);
    // Translated through the scope, because the dialog may be closed by now and could not serve as
    // the context.
    feedback.success(core::i18n::tr(scope, QStringLiteral("llm.memory_rebuild.succeeded"), std::nullopt,
                                    core::i18n::I18nArgs{{QStringLiteral("scanned"), QString::number(report.scannedItems)},
                                                         {QStringLiteral("repaired"), QString::number(report.repairedNormalizedItems)}}));
  } catch (...) {
    if (!scopeAlive.expired()) feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                              services.publicMessage(std::current_exception()));
  }
}

// Runs in four steps: pick a file, preview it, confirm the plan and import. The preview the user
// confirmed is the very object handed to importMemories(), so the counts and the digest in the
// question belong to what is imported.
QCoro::Task<> ProjectMemoryHistoryDialog::importBundle() {
  QPointer<ProjectMemoryHistoryDialog> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto services = scope->read(chatToolbarServicesProvider);
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const QString projectId = projectId_;
  const auto scopeAlive = scope->liveness();
  try {
    const auto bytes = co_await services.pickMemoryBundle(this);
    // No bytes means that no bundle was picked, which ends the import without a message.
    if (!bytes || !self) co_return;
    const auto preview = co_await services.previewMemoryImport(*bytes, projectId);
    // The confirmation uses this dialog as its parent and for its texts, so it cannot be asked
    // once the dialog is gone.
    if (!self) co_return;
    // Refers into preview, which the coroutine keeps until it ends.
    const auto& plan = preview.plan;
    auto* confirm = core::widgets::AppDialog::confirm(
        this, t(this, QStringLiteral("llm.memory_import.confirm_title")),
        core::i18n::tr(this, QStringLiteral("llm.memory_import.confirm_message"), std::nullopt,
                       core::i18n::I18nArgs{{QStringLiteral("total"), QString::number(plan.entryCount)},
                                            {QStringLiteral("new"), QString::number(plan.newEntryCount)},
                                            {QStringLiteral("duplicate"), QString::number(plan.duplicateEntryCount)},
                                            {QStringLiteral("digest"), plan.bundleSha256},
                                            {QStringLiteral("days"), QString::number(plan.candidateTtlDays)}}),
        t(this, QStringLiteral("llm.memory_import.confirm")),
        {.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel"), QStringLiteral("取消")),
         .confirmKey = QStringLiteral("llm_project_memory_import_confirm")});
    // From here on only local copies and the scope are used, so the import and its message do not
    // depend on the dialog staying open.
    if (co_await core::widgets::AppDialog::result(confirm) != true) co_return;
    co_await services.importMemories(preview, projectId);
    // The import itself is done at this point. Without the scope only the reload and the message
    // are left out.
    if (scopeAlive.expired()) co_return;
    reloadMemory(scope, projectId);
    feedback.success(core::i18n::tr(scope, QStringLiteral("llm.memory_import.succeeded")));
  } catch (...) {
    // Covers all the steps above, from picking the file to importing. It asks for the scope and
    // not for the dialog, so a failure is reported even after the dialog has closed.
    if (!scopeAlive.expired()) feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                              services.publicMessage(std::current_exception()));
  }
}

// Deleting on close is switched off because the dialog is still looked at after the wait. If its
// parent destroyed it in the meantime the QPointer is null, and there is nothing left to delete.
QCoro::Task<> ProjectMemoryHistoryDialog::show(QWidget* context, QString projectId) {
  QPointer<ProjectMemoryHistoryDialog> dialog = new ProjectMemoryHistoryDialog(context, std::move(projectId));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent

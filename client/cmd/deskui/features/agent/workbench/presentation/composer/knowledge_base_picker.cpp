/*
 * Lets the user tick knowledge bases in a dialog and stores the difference among one project's
 * tool ids. showKnowledgeBasePicker opens the dialog only with a current project and a loaded
 * list, and binds a save to that project's id. The dialog keeps the ids it opened with beside the
 * current choice; edits go through the current choice, and refresh carries it to the widgets.
 * Confirming hands the difference to updateProjectKnowledgeBases, which writes it through the
 * project's tool-id store, updates the shown project and reports failures. Its bool result decides
 * whether the dialog closes.
 */
#include "features/agent/workbench/presentation/composer/knowledge_base_picker.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/composer/composer_services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;
using knowledge_base::KnowledgeBase;
namespace {

// Marks a tool id as a knowledge base. Reading strips it and writing adds it back, so both
// directions must use this one constant.
const QString kPrefix = QStringLiteral("kb/");

// The fallback is read as UTF-8 because callers pass Chinese literals; the keys are plain ASCII.
QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// With the fallback texts, 3 documents and no description give "3 个文档"; 1 document described as
// "docs" gives "1 个文档 · docs".
QString subtitleOf(const QWidget* context, const KnowledgeBase& base) {
  const core::i18n::I18nArgs count{{QStringLiteral("count"), base.documentCount}};
  if (base.description.isEmpty()) return text(context, "llm.kb_picker.document_count", "{count} 个文档", count);
  return text(context, "llm.kb_picker.document_count_with_description", "{count} 个文档 · {description}",
              {{QStringLiteral("count"), base.documentCount}, {QStringLiteral("description"), base.description}});
}

struct PickerParts {
  core::widgets::ResponsiveDialog::Options options;
  QPushButton* selectAll = nullptr;
  QPushButton* clearAll = nullptr;
};

}  // namespace

QStringList knowledgeBaseIdsOf(const QStringList& toolIds) {
  QStringList ids;
  for (const QString& toolId : toolIds) {
    if (!toolId.startsWith(kPrefix)) continue;
    const QString id = toolId.mid(kPrefix.size());
    // A repeated id keeps its first position: "kb/A", "T", "kb/B", "kb/A" gives A, B.
    if (!ids.contains(id)) ids.append(id);
  }
  return ids;
}

// Ticked B and unticked A become ticked "kb/B" and unticked "kb/A"; applied to "kb/A", "T" that
// leaves "T", "kb/B".
SelectionChanges knowledgeBaseToolIdChanges(const SelectionChanges& baseIds) { return baseIds.prefixed(kPrefix); }

// The lambda builds the title, content and buttons before the base class exists, so it must not
// touch the dialog's members and takes its texts from the parent. It reads bases before the
// initializer list moves them into bases_. opened_ is copied from selection before selection_
// takes it by move; this depends on opened_ being declared first.
KnowledgeBasePickerDialog::KnowledgeBasePickerDialog(QWidget* parent, QList<KnowledgeBase> bases, QStringList selection)
    : ResponsiveDialog(parent, [&] {
        auto* title = new QWidget;
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(Insets::none);
        row->addWidget(parts::iconLabel(title, QStringLiteral("library_books"), 22, parts::IconTone::primary));
        auto* heading = new QLabel(text(parent, "llm.kb_picker.title", "选择知识库"), title);
        core::theme::setTextRole(heading, core::theme::TextRole::titleLarge);
        row->addWidget(heading, 1);
        auto* all = parts::button(title, "text");
        all->setObjectName(QStringLiteral("llm_kb_picker_select_all"));
        all->setText(text(parent, "common.select_all", "全选"));
        row->addWidget(all);
        auto* none = parts::button(title, "text");
        none->setObjectName(QStringLiteral("llm_kb_picker_clear_all"));
        // It only empties the choice in this dialog: nothing is lost.
        core::widgets::setDialogActionRole(none, core::widgets::DialogActionRole::neutral);
        none->setText(text(parent, "common.clear_all", "清除全部"));
        row->addWidget(none);

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(Insets::none);
        // Without bases there are no rows and no check boxes, and select all stays hidden because
        // zero chosen is not fewer than zero listed.
        if (bases.isEmpty()) {
          auto* empty = parts::textLabel(content, core::theme::TextRole::bodyMedium, "secondary");
          empty->setAlignment(Qt::AlignCenter);
          empty->setText(text(parent, "llm.kb_picker.empty", "暂无知识库，请先创建"));
          column->addStretch(1);
          column->addWidget(empty);
          column->addStretch(1);
        } else {
          auto* scroll = new QScrollArea(content);
          scroll->setWidgetResizable(true);
          scroll->setFrameShape(QFrame::NoFrame);
          auto* list = new QWidget(scroll);
          auto* rows = new QVBoxLayout(list);
          rows->setContentsMargins(Insets::none);
          rows->setSpacing(Spacing::sm);
          for (const KnowledgeBase& base : bases) {
            auto* item = new QWidget(list);
            auto* itemRow = new QHBoxLayout(item);
            itemRow->setContentsMargins(Insets::all(Spacing::xs));
            auto* box = new QCheckBox(item);
            // The base's id in the name is how checkBoxFor finds this box later; the folder icon
            // below is found the same way.
            box->setObjectName(QStringLiteral("llm_kb_picker_item_") + base.id);
            box->setAccessibleName(base.name);
            itemRow->addWidget(box, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(Spacing::xxs);
            auto* name = parts::textLabel(item, core::theme::TextRole::bodyLarge);
            name->setWordWrap(false);
            name->setText(base.name);
            texts->addWidget(name);
            auto* subtitle = parts::textLabel(item, core::theme::TextRole::bodySmall, "secondary");
            subtitle->setWordWrap(false);
            subtitle->setText(subtitleOf(parent, base));
            texts->addWidget(subtitle);
            if (!base.labels.isEmpty()) {
              auto* tags = new QWidget(item);
              auto* wrap = new core::widgets::WrapLayout(tags, 4, 4);
              wrap->setContentsMargins(Insets::none);
              // At most five labels are shown; the rest are left out.
              for (const QString& labelText : base.labels.mid(0, 5)) {
                auto* tag = parts::chip(tags);
                tag->setMaximumWidth(160);
                // The text is cut to 148 pixels with an ellipsis, 12 less than the widest the chip
                // may be.
                core::widgets::setPlainText(tag, tag->fontMetrics().elidedText(labelText, Qt::ElideRight, 148));
                wrap->addWidget(tag);
              }
              texts->addWidget(tags);
            }
            itemRow->addLayout(texts, 1);
            auto* folder = parts::iconLabel(item, QStringLiteral("folder"), 20, parts::IconTone::variant);
            folder->setObjectName(QStringLiteral("llm_kb_picker_icon_") + base.id);
            itemRow->addWidget(folder, 0, Qt::AlignTop);
            rows->addWidget(item);
          }
          // Keeps a short list at the top instead of spreading its rows over the height.
          rows->addStretch(1);
          scroll->setWidget(list);
          column->addWidget(scroll);
        }
        // The minimum is capped by the same helper as the maximum, so it cannot exceed it: if the
        // helper gives 300, both are 300; if it gives 500, they are 360 and 500.
        content->setMinimumHeight(std::min(360, core::widgets::responsiveDialogMaxHeight(parent, 260, 360)));
        content->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(parent, 260, 360));

        // Both action buttons are made without a parent. The lookups in the constructor body rely
        // on the base class having placed them under the dialog by then.
        auto* cancel = parts::button(nullptr, "text");
        cancel->setObjectName(QStringLiteral("llm_kb_picker_cancel"));
        cancel->setText(text(parent, "common.cancel", "取消"));
        auto* confirm = parts::button(nullptr, "filled");
        confirm->setObjectName(QStringLiteral("llm_kb_picker_confirm"));
        confirm->setText(text(parent, "common.confirm", "确认"));
        return Options{.title = title,
                       .content = content,
                       .actions = {cancel, confirm},
                       .semanticLabel = heading->text()};
      }()),
      bases_(std::move(bases)),
      opened_(selection),
      selection_(std::move(selection)) {
  setObjectName(QStringLiteral("llm_kb_picker_dialog"));
  setAccessibleName(text(parent, "llm.kb_picker.title", "选择知识库"));
  // The lambda's local pointers are gone by now, so the widgets are looked up by object name. A
  // name changed in one place only makes findChild return null, and refresh uses these two
  // pointers unchecked.
  selectAll_ = findChild<QPushButton*>(QStringLiteral("llm_kb_picker_select_all"));
  clearAll_ = findChild<QPushButton*>(QStringLiteral("llm_kb_picker_clear_all"));
  connect(selectAll_, &QPushButton::clicked, this, [this] { selectAll(); });
  connect(clearAll_, &QPushButton::clicked, this, [this] { clearAll(); });
  connect(findChild<QPushButton*>(QStringLiteral("llm_kb_picker_cancel")), &QPushButton::clicked, this,
          [this] { reject(); });
  connect(findChild<QPushButton*>(QStringLiteral("llm_kb_picker_confirm")), &QPushButton::clicked, this,
          [this] { confirm(); });
  // Runs over bases_, since the parameter has been moved from.
  for (const KnowledgeBase& base : bases_) {
    const QString id = base.id;
    connect(checkBoxFor(id), &QCheckBox::toggled, this, [this, id](bool on) { setChosen(id, on); });
  }
  // The boxes were built unticked; this first pass ticks those of the opening selection.
  refresh();
}

// Null for an id that is not in the list, such as a chosen base that has since been deleted.
QCheckBox* KnowledgeBasePickerDialog::checkBoxFor(const QString& id) const {
  return findChild<QCheckBox*>(QStringLiteral("llm_kb_picker_item_") + id);
}

// Serves both a toggled box and direct calls, so refresh must follow to bring the box in line. A
// newly chosen id goes to the end: with A, B chosen, unticking and reticking A gives B, A.
void KnowledgeBasePickerDialog::setChosen(const QString& id, bool chosen) {
  if (chosen && !selection_.contains(id)) selection_.append(id);
  if (!chosen) selection_.removeAll(id);
  refresh();
}

// Keeps what is already chosen in place and appends the others in list order: with B chosen out of
// A, B, C the result is B, A, C.
void KnowledgeBasePickerDialog::selectAll() {
  for (const KnowledgeBase& base : bases_) {
    if (!selection_.contains(base.id)) selection_.append(base.id);
  }
  refresh();
}

// Also drops chosen ids that are no longer listed and so have no box to untick.
void KnowledgeBasePickerDialog::clearAll() {
  selection_.clear();
  refresh();
}

// Brings the buttons, boxes and icons in line with selection_, so each change to the selection has
// to end here.
void KnowledgeBasePickerDialog::refresh() {
  QSet<QString> distinct;
  for (const KnowledgeBase& base : bases_) distinct.insert(base.id);
  // Compares counts, not ids, and counts a listed id once. With A, B, C listed and A, B and a
  // deleted base chosen, 3 is not less than 3 and the button is hidden.
  selectAll_->setVisible(selection_.size() < distinct.size());
  clearAll_->setVisible(!selection_.isEmpty());
  for (const KnowledgeBase& base : bases_) {
    QCheckBox* box = checkBoxFor(base.id);
    const bool chosen = selection_.contains(base.id);
    if (box->isChecked() != chosen) {
      // Without the blocker, setChecked would emit toggled, and setChosen would call refresh again
      // from inside this loop.
      const QSignalBlocker block(box);
      box->setChecked(chosen);
    }
    if (auto* icon = findChild<QLabel*>(QStringLiteral("llm_kb_picker_icon_") + base.id)) {
      parts::setIcon(icon, QStringLiteral("folder"), 20, chosen ? parts::IconTone::primary : parts::IconTone::variant);
    }
  }
}

void KnowledgeBasePickerDialog::confirm() {
  const SelectionChanges chosen = changes();
  // With no save bound or nothing changed, the dialog closes at once and the node agent is not
  // asked.
  if (!save_ || chosen.isEmpty()) {
    accept();
    return;
  }
  // The frame holds the picker open until the node agent answers: no second confirm meanwhile, and
  // a choice that was not stored stays as it was made.
  (void)runSave<bool>(core::async::bindFrame(
                          [](Save save, SelectionChanges chosen) -> QCoro::Task<bool> {
                            // save and chosen are by-value parameters, so the coroutine owns them
                            // and does not reach back into the dialog while it waits.
                            co_return co_await save(std::move(chosen));
                          },
                          save_, chosen),
                      [this](bool stored) {
                        if (stored) accept();
                      });
}

void showKnowledgeBasePicker(QWidget* context, core::state::ProviderContainer& container) {
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto project = currentProjectValue(container.read(currentProjectProvider));
  if (!project) {
    feedback.warning(text(context, "llm.feedback.project_required", "请先创建或选择一个项目"));
    return;
  }
  const auto list = container.read(knowledge_base::knowledgeBaseListProvider);
  // Stops here while the list is loading or holds neither a value nor an error, so the picker
  // never presents an unloaded list as an empty one.
  if (list.isLoading() || (!list.hasValue() && !list.hasError())) {
    feedback.info(text(context, "llm.feedback.kb_loading", "知识库列表加载中，请稍候..."));
    return;
  }
  // Only a failure with no value ends here. A failed reload that still holds an earlier list goes
  // on and opens the picker with that list.
  if (list.hasError() && !list.hasValue()) {
    const auto failure = core::feedback::caughtFailure(context, list.error()->exception);
    // Retry is pressed after this function has returned, so the action carries the container's
    // address. It only invalidates the list; the user opens the picker again.
    auto* containerPtr = &container;
    core::feedback::postFailure(feedback,
                   failure.told(text(context, "llm.feedback.kb_load_failed", "知识库加载失败: {error}",
                                     {{QStringLiteral("error"), failure.text}})),
                   std::nullopt,
                   core::feedback::FeedbackAction{
                       .label = text(context, "common.retry", "重试"),
                       .onPressed = [containerPtr] { containerPtr->invalidate(knowledge_base::knowledgeBaseListProvider); }});
    return;
  }
  // The project's store holds what a save still running stores, or what the node agent answered
  // last; the project as listed seeds it when it holds nothing yet. The picker keeps the project it
  // opened for, whatever becomes current meanwhile.
  auto& store = container.read(projectToolIdsStoreProvider(project->id).notifier());
  store.seed(project->selectedToolIds);
  // During a running save this is the list being stored, so a picker opened meanwhile already
  // shows that save's bases ticked.
  const auto held = store.record().shown();
  auto* dialog = new KnowledgeBasePickerDialog(context, list.valueOrNone().value_or(QList<KnowledgeBase>{}),
                                               knowledgeBaseIdsOf(held ? *held : project->selectedToolIds));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const QString projectId = project->id;
  // Everything the save needs is bound now, because open returns while the dialog is still
  // showing; the id is a copy, as project is local to this function.
  dialog->setSave(core::async::bindFrame(
      [](core::state::ProviderContainer* container, QString projectId, SelectionChanges chosen) -> QCoro::Task<bool> {
        co_return co_await updateProjectKnowledgeBases(*container, std::move(projectId), std::move(chosen));
      },
      &container, projectId));
  dialog->open();
}

QCoro::Task<bool> updateProjectKnowledgeBases(core::state::ProviderContainer& container, QString projectId,
                                              SelectionChanges changes) {
  auto* c = &container;
  // Taken before the wait: the container may be gone when the answer arrives, and then it could no
  // longer be asked.
  const std::weak_ptr<const bool> scope = container.liveness();
  const auto change = co_await updateProjectSelectedToolIds(*c, projectId, knowledgeBaseToolIdChanges(changes));
  // Nothing may use c between the wait and this check. If the container has ended, no project is
  // updated and no message is shown.
  if (const auto live = scope.lock(); !live || !*live) co_return false;
  using core::state::RecordRefusal;
  // The project takes the node agent's list both when the save succeeded and when another list was
  // kept; after other failures it stays as it was. If "kb/A", "T" is kept against a ticked B, the
  // project shows "kb/A", "T" and the result is false.
  if (change.stored && (change.saved() || change.refusal == RecordRefusal::keptOther)) {
    showStoredProjectFields(*c, projectId, ChatProject::Changes{.selectedToolIds = *change.stored});
  }
  if (change.saved()) co_return true;
  // These two cases return false without a message; this has to come before the reports below.
  if (!change.newest || change.refusal == RecordRefusal::gone) co_return false;
  if (change.refusal == RecordRefusal::keptOther) {
    // Not saved: the picker stays open with the user's choice, and says so.
    c->read(core::feedback::appFeedbackProvider.notifier())
        .warning(core::i18n::tr(c, QStringLiteral("llm.kb_picker.kept_other"),
                                QStringLiteral("知识库选择未按所选保存：本地服务保留了另一组知识库，项目显示它保存的知识库")));
    co_return false;
  }
  // What remains is a failed save, told with the public message of its error in the {error}
  // placeholder.
  const QString message = c->read(chatSessionGatewaysProvider).failures->publicMessage(change.error);
  core::feedback::postFailure(c->read(core::feedback::appFeedbackProvider.notifier()),
                              core::feedback::publicFailureTold(
                                  change.error, core::i18n::tr(c, QStringLiteral("llm.kb_picker.save_failed"),
                                                               QStringLiteral("知识库选择未保存：{error}"),
                                                               {{QStringLiteral("error"), message}})));
  co_return false;
}

}  // namespace features::agent

/*
 * Lets a user pick the skills of a project in a dialog and carries the choice back to that
 * project. showSkillPicker opens the dialog and wires it to the container; the content widget
 * redraws itself in updateView from the watched skill, sync and project state plus its own
 * selection_ and query_. The selection stays inside the dialog until it is accepted; then
 * saveSkillSelection stores the ids and afterwards updates the project held in memory. Dependency
 * badges in the rows take a separate path, through the callback given to setInstall into
 * installSkillDependency, which acts at once and does not wait for the confirm button.
 */
#include "features/llm/presentation/skills/skill_picker_dialog.h"

#include "core/widgets/dialog_support.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_safety.h"
#include "features/llm/domain/capabilities/skill_state.h"
#include "features/llm/domain/session/chat_session_gateways.h"
#include "features/llm/domain/session/project_providers.h"
#include "features/llm/presentation/settings/capability_page_parts.h"
#include "features/llm/presentation/skills/skill_picker_rules.h"
#include "features/llm/presentation/toolbar/mcp_install_plan_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace features::llm {
namespace parts = settings_parts;
namespace {

// Keys are plain ASCII, but the fallbacks are Chinese, so they must go through fromUtf8;
// fromLatin1 would garble them. Names in braces are filled from args: "确认 ({count})" with count 3
// reads "确认 (3)".
QString skillPickerText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Holds raw char pointers and no QString, which lets the table below be constexpr.
struct CategoryLook {
  SkillCategory category;
  const char* key;
  const char* fallback;
  const char* icon;
};

// The order of these rows is the order of the groups in the list, since updateView walks the table
// from top to bottom. A new category needs a row here to get a group, and a case in categoryTone
// to get an accent.
constexpr CategoryLook kCategories[] = {
    {SkillCategory::role, "skill.picker.category.role", "角色设定", "person"},
    {SkillCategory::domain, "skill.picker.category.domain", "领域知识", "school"},
    {SkillCategory::workflow, "skill.picker.category.workflow", "流程指引", "route"},
    {SkillCategory::coding, "skill.picker.category.coding", "编码规范", "code"},
};

QString categoryIcon(SkillCategory category) {
  for (const auto& look : kCategories) {
    if (look.category == category) return QString::fromLatin1(look.icon);
  }
  // Reached for a category that has no row in the table, so a caller still gets an icon name to
  // draw.
  return QStringLiteral("help_outline");
}

// Each category's header has an accent of its own from the scheme.
parts::IconTone categoryTone(SkillCategory category) {
  // There is no default case, so a compiler that checks enum switches can point out a category
  // added later. unspecified leaves the switch and takes the neutral tone at the end.
  switch (category) {
    case SkillCategory::role: return parts::IconTone::primary;
    case SkillCategory::domain: return parts::IconTone::success;
    case SkillCategory::workflow: return parts::IconTone::warning;
    case SkillCategory::coding: return parts::IconTone::error;
    case SkillCategory::unspecified: break;
  }
  return parts::IconTone::variant;
}

const core::log::TaggedLogger& skillPickerLog() {
  // Built on the first call and then shared, so no QString is created during program start-up.
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-SkillPicker"));
  return logger;
}

}  // namespace

// The lambda runs to produce the argument of the base constructor, so the dialog itself does not
// exist yet while the widgets are made. That is why it uses parent, not this, for texts and sizes,
// and why signals are connected in the body below.
SkillPickerDialog::SkillPickerDialog(QWidget* parent, QString projectId)
    : ResponsiveDialog(parent, [&] {
        auto* title = new QWidget;
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(parts::iconLabel(title, QStringLiteral("auto_awesome"), 22, parts::IconTone::primary));
        auto* heading = new QLabel(skillPickerText(parent, "skill.picker.title", "选择技能"), title);
        core::theme::setTextRole(heading, core::theme::TextRole::titleLarge);
        row->addWidget(heading, 1);
        auto* all = parts::button(title, "text");
        all->setObjectName(QStringLiteral("llm_skill_picker_select_all"));
        all->setText(skillPickerText(parent, "common.select_all", "全选"));
        row->addWidget(all);
        auto* none = parts::button(title, "text");
        none->setObjectName(QStringLiteral("llm_skill_picker_clear_all"));
        // It only empties the choice in this dialog: nothing is lost.
        core::widgets::setDialogActionRole(none, core::widgets::DialogActionRole::neutral);
        none->setText(skillPickerText(parent, "common.clear_all", "清除全部"));
        row->addWidget(none);
        // Made without a parent, unlike the two buttons in the title row: these two are handed
        // over through actions for the base dialog to place.
        auto* cancel = parts::button(nullptr, "text");
        cancel->setObjectName(QStringLiteral("llm_skill_picker_cancel"));
        cancel->setText(skillPickerText(parent, "common.cancel", "取消"));
        auto* confirm = parts::button(nullptr, "filled");
        confirm->setObjectName(QStringLiteral("llm_skill_picker_confirm"));
        // The content gets the three buttons as pointers because their labels and visibility
        // depend on the selection, though they sit outside its own layout.
        auto* content = new SkillPickerContent(all, none, confirm);
        content->setMinimumHeight(260);
        // Leaves 40 pixels of the dialog's height for what surrounds the content: a limit of 600
        // gives the content at most 560. Longer lists scroll inside it.
        content->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(parent) - 40);
        return Options{.title = title,
                       .content = content,
                       .actions = {cancel, confirm},
                       .semanticLabel = heading->text(),
                       .barrierDismissible = true};
      }()),
      projectId_(std::move(projectId)) {
  setObjectName(QStringLiteral("llm_skill_picker_dialog"));
  setAccessibleName(skillPickerText(parent, "skill.picker.title", "选择技能"));
  // The pointer made in the lambda is out of reach here, so the content is looked up by type among
  // the dialog's children. This works only after the base constructor has taken the content in.
  content_ = findChild<SkillPickerContent*>();
  // The object names link these lookups to the buttons made above. If a name changes in one place
  // only, findChild returns null and the button no longer closes the dialog.
  connect(findChild<QPushButton*>(QStringLiteral("llm_skill_picker_cancel")), &QPushButton::clicked, this,
          [this] { reject(); });
  connect(findChild<QPushButton*>(QStringLiteral("llm_skill_picker_confirm")), &QPushButton::clicked, this,
          [this] { accept(); });
}

// Connects only the two buttons that change the selection. The confirm button is kept for its
// label; its click belongs to the dialog. No rows are built here, that is left to updateView.
SkillPickerContent::SkillPickerContent(QPushButton* selectAllButton, QPushButton* clearAllButton, QPushButton* confirm,
                                       QWidget* parent)
    : ConsumerWidget(parent), selectAll_(selectAllButton), clearAll_(clearAllButton), confirm_(confirm) {
  setObjectName(QStringLiteral("llm_skill_picker_content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  connect(selectAll_, &QPushButton::clicked, this, [this] { selectAll(); });
  connect(clearAll_, &QPushButton::clicked, this, [this] { clearAll(); });
}

// Keeps selection_ free of duplicates and in the order of choosing: with [a, b], choosing b again
// changes nothing, choosing c gives [a, b, c], and dropping a then leaves [b, c].
void SkillPickerContent::setChosen(const QString& skillId, bool chosen) {
  if (chosen && !selection_.contains(skillId)) selection_.append(skillId);
  if (!chosen) selection_.removeAll(skillId);
  scheduleUpdate();
}

void SkillPickerContent::selectAll() {
  // Without a scope there is no provider to read the skills from, so the click has no effect.
  if (!scope()) return;
  // The current selection is passed along with the skills, so the rule that builds the new list
  // can take earlier choices into account.
  selection_ = selectAllSkills(scope()->read(availableSkillsProvider), selection_);
  scheduleUpdate();
}

// seeded_ stays true, so the next updateView keeps the empty selection and does not bring back the
// skills saved in the project.
void SkillPickerContent::clearAll() {
  selection_.clear();
  scheduleUpdate();
}

void SkillPickerContent::setQuery(const QString& query) {
  // Setting the same text again must not cost a rebuild of the whole list.
  if (query == query_) return;
  query_ = query;
  scheduleUpdate();
}

// Rebuilds everything but the search field on each pass, so no row has to be patched in place. The
// watch calls subscribe this widget to what it shows; the i18n value itself is dropped, as it is
// watched only to redraw the texts when the language changes.
void SkillPickerContent::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const AvailableSkillsState skills = watch(availableSkillsProvider);
  const RepoSyncState sync = watch(skillRepoSyncProvider);
  const auto project = currentProjectValue(watch(currentProjectProvider));
  // The project's saved skills are copied into selection_ once, on the first pass that has skills
  // to match them against. Later passes skip this, otherwise a reload or a sync update would
  // overwrite what the user has ticked since. With no current project the seed starts from an
  // empty list.
  if (!seeded_ && !skills.skills.isEmpty()) {
    seeded_ = true;
    selection_ = seedSkillSelection(skills, project ? project->selectedSkillIds : QStringList{});
  }
  // Ids are counted once even if several entries share one. Five entries with two sharing an id
  // count as four, so a selection of four hides the select-all button; comparing with the plain
  // list size would keep it visible.
  QSet<QString> distinct;
  for (const SkillInfo& skill : skills.skills) distinct.insert(skill.skillId);
  selectAll_->setVisible(seeded_ && selection_.size() < distinct.size());
  selectAll_->setAccessibleName(selectAll_->text());
  clearAll_->setVisible(!selection_.isEmpty());
  clearAll_->setAccessibleName(clearAll_->text());
  // The number is the size of the whole selection, not of the rows left by the search. An empty
  // selection shows 0 and may still be confirmed, which saves a project without skills.
  confirm_->setText(skillPickerText(this, "common.confirm_count", "确认 ({count})",
                         {{QStringLiteral("count"), static_cast<int>(selection_.size())}}));
  confirm_->setAccessibleName(confirm_->text());

  // The cast relies on the constructor having installed a QVBoxLayout; another layout type there
  // would make it invalid.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The search field keeps its focus and caret across rebuilds.
  if (search_) column->removeWidget(search_);
  // Must come after the search field has been taken out, since the clearing is meant for the
  // widgets of the previous pass.
  parts::clearLayout(column);

  // Repository sync banner.
  if (sync.status == RepoSyncStatus::cloning || sync.status == RepoSyncStatus::pulling ||
      sync.status == RepoSyncStatus::failed) {
    // Stands above the body and does not replace it, so skills already loaded can be picked while
    // a sync runs or after it has failed.
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("llm_skill_picker_sync_banner"));
    core::theme::setVariant(banner, "surface", "card");
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 6, 10, 6);
    auto* label = parts::textLabel(banner, core::theme::TextRole::bodySmall,
                                   sync.status == RepoSyncStatus::failed ? "error" : "primary");
    if (sync.status == RepoSyncStatus::failed) {
      row->addWidget(parts::iconLabel(banner, QStringLiteral("cloud_off"), 18, parts::IconTone::error));
      label->setText(skillPickerText(this, "skill.picker.sync_failed_with_detail", "同步失败: {error}",
                          {{QStringLiteral("error"), sync.message}}));
      row->addWidget(label, 1);
      auto* retry = parts::button(banner, "text");
      retry->setObjectName(QStringLiteral("llm_skill_picker_sync_retry"));
      retry->setText(skillPickerText(this, "common.retry", "重试"));
      connect(retry, &QPushButton::clicked, this, [this] {
        // The task is started and not awaited. Its progress returns through skillRepoSyncProvider,
        // which this view watches, and so redraws the banner.
        if (scope()) (void)scope()->read(skillRepoSyncProvider.notifier()).sync();
      });
      row->addWidget(retry);
    } else {
      row->addWidget(new parts::BusySpinner(16, parts::IconTone::primary, banner));
      label->setText(sync.status == RepoSyncStatus::cloning
                         ? skillPickerText(this, "skill.picker.sync_downloading", "正在下载社区技能...")
                         : skillPickerText(this, "skill.picker.sync_updating", "正在更新社区技能..."));
      row->addWidget(label, 1);
    }
    column->addWidget(banner);
  }

  // Token budget: it informs, it blocks nothing.
  if (seeded_ && !selection_.isEmpty()) {
    // Turned into a set because the total is asked for by id, and a set cannot hold an id twice.
    // The sum covers chosen skills that the search currently hides as well.
    QSet<QString> chosen(selection_.begin(), selection_.end());
    const SkillTokenBudget budget{.used = skills.totalTokens(chosen)};
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("llm_skill_picker_budget"));
    auto* inner = new QVBoxLayout(bar);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(4);
    auto* row = new QHBoxLayout;
    // One set of arguments serves the visible text and its accessible name, so both quote the same
    // numbers.
    const core::i18n::I18nArgs args{{QStringLiteral("used"), budget.used}, {QStringLiteral("max"), budget.max}};
    auto* icon = parts::iconLabel(bar, budget.over() ? QStringLiteral("warning") : QStringLiteral("data_usage"), 18,
                                  budget.over() ? parts::IconTone::error : parts::IconTone::primary);
    icon->setAccessibleName(budget.over() ? skillPickerText(this, "skill.picker.token_warning_semantics", "警告：超出 Token 预算")
                                          : skillPickerText(this, "skill.picker.token_ok_semantics", "Token 用量正常"));
    row->addWidget(icon);
    auto* label = parts::textLabel(bar, core::theme::TextRole::bodySmall, budget.over() ? "error" : "primary");
    label->setObjectName(QStringLiteral("llm_skill_picker_budget_text"));
    label->setText(budget.over()
                       ? skillPickerText(this, "skill.picker.token_over", "超出预算：已使用 {used}，上限 {max}（部分技能将被截断）", args)
                       : skillPickerText(this, "skill.picker.token_budget", "Token 预算：已使用 {used}，上限 {max}", args));
    label->setAccessibleName(budget.over() ? skillPickerText(this, "skill.picker.token_over_semantics",
                                                  "Token 预算超出：已使用 {used}，上限 {max}，部分技能将被截断", args)
                                           : skillPickerText(this, "skill.picker.token_budget_semantics",
                                                  "Token 预算：已使用 {used}，上限 {max}", args));
    row->addWidget(label, 1);
    inner->addLayout(row);
    auto* progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("llm_skill_picker_budget_bar"));
    // The range matches a percentage. QProgressBar ignores a value outside its range, so the
    // number passed next has to lie between 0 and 100 to show.
    progress->setRange(0, 100);
    progress->setValue(budget.percent());
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    progress->setAccessibleName(skillPickerText(this, "skill.picker.token_usage_percent", "Token 使用率 {percent}%",
                                     {{QStringLiteral("percent"), budget.percent()}}));
    inner->addWidget(progress);
    column->addWidget(bar);
  }

  if (!skills.skills.isEmpty()) {
    // Created on the first pass with skills and reused afterwards, so textChanged is connected
    // once. Connecting on each pass would call setQuery several times for one keystroke.
    if (!search_) {
      search_ = new QLineEdit(this);
      search_->setObjectName(QStringLiteral("llm_skill_picker_search"));
      search_->setClearButtonEnabled(true);
      search_->setInputMethodHints(Qt::ImhNoPredictiveText);
      connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { setQuery(q); });
    }
    // Set on each pass and not only at creation, so a field that lives on follows a change of
    // language.
    search_->setPlaceholderText(skillPickerText(this, "skill.picker.search_hint", "搜索标题、描述或标签"));
    search_->setAccessibleName(search_->placeholderText());
    column->addWidget(search_);
  } else if (search_) {
    search_->deleteLater();
    search_ = nullptr;
  }

  // The body.
  if (skills.isLoading && skills.skills.isEmpty()) {
    auto* spinner = new parts::BusySpinner(28, parts::IconTone::primary, this);
    column->addStretch(1);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }
  if (skills.error && skills.skills.isEmpty()) {
    auto* box = new QWidget(this);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(parts::iconLabel(box, QStringLiteral("error_outline"), 32, parts::IconTone::error), 0,
                     Qt::AlignHCenter);
    auto* label = parts::textLabel(box, core::theme::TextRole::bodyMedium, "error");
    label->setAlignment(Qt::AlignHCenter);
    label->setText(skillPickerText(this, "skill.picker.error_with_detail", "加载技能失败: {error}",
                        {{QStringLiteral("error"), *skills.error}}));
    inner->addWidget(label);
    auto* retry = parts::button(box, "tonal", QStringLiteral("refresh"));
    retry->setObjectName(QStringLiteral("llm_skill_picker_retry"));
    retry->setText(skillPickerText(this, "common.retry", "重试"));
    connect(retry, &QPushButton::clicked, this, [this] {
      // Reloads the skill list, whereas the retry in the banner repeats the repository sync. The
      // outcome arrives through the watched provider.
      if (scope()) (void)scope()->read(availableSkillsProvider.notifier()).load();
    });
    inner->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(box);
    column->addStretch(1);
    return;
  }
  // Neither loading nor failed at this point: the list is simply empty, so the user is offered a
  // sync as the way to get skills.
  if (skills.skills.isEmpty()) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("llm_skill_picker_empty"));
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(parts::iconLabel(box, QStringLiteral("auto_awesome"), 36, parts::IconTone::variant), 0,
                     Qt::AlignHCenter);
    auto* title = parts::textLabel(box, core::theme::TextRole::titleSmall);
    title->setAlignment(Qt::AlignHCenter);
    title->setText(skillPickerText(this, "skill.picker.empty", "暂无可用技能"));
    inner->addWidget(title);
    auto* hint = parts::textLabel(box, core::theme::TextRole::bodySmall, "secondary");
    hint->setAlignment(Qt::AlignHCenter);
    hint->setText(skillPickerText(this, "skill.picker.empty.hint", "点击下方按钮同步社区技能，或在设置中创建自定义技能"));
    inner->addWidget(hint);
    auto* sync = parts::button(box, "tonal", QStringLiteral("cloud_download"));
    sync->setObjectName(QStringLiteral("llm_skill_picker_sync"));
    sync->setText(skillPickerText(this, "skill.picker.sync", "同步社区技能"));
    connect(sync, &QPushButton::clicked, this, [this] {
      if (scope()) (void)scope()->read(skillRepoSyncProvider.notifier()).sync();
    });
    inner->addWidget(sync, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(box);
    column->addStretch(1);
    return;
  }
  const QList<SkillInfo> shown = filterSkillsForQuery(skills.skills, query_);
  // The full list is known to have entries here, so an empty result means that the query matched
  // none of them.
  if (shown.isEmpty()) {
    auto* label = parts::textLabel(this, core::theme::TextRole::bodyMedium, "secondary");
    label->setAlignment(Qt::AlignCenter);
    label->setText(skillPickerText(this, "skill.picker.search_empty", "没有匹配的技能"));
    column->addWidget(label, 1);
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  // A narrow content puts the title above the badges instead of beside them: 599 pixels is
  // compact, 600 is not. A width of 0 says nothing about the window yet and counts as wide.
  const bool compact = width() > 0 && width() < 600;
  for (const auto& look : kCategories) {
    // Groups are formed from the filtered skills and keep their order. If the query leaves 2 of 7
    // coding skills, that header reads "(2)"; a category with no match gets no header at all.
    QList<SkillInfo> group;
    for (const SkillInfo& skill : shown) {
      if (skill.category == look.category) group.append(skill);
    }
    if (group.isEmpty()) continue;
    auto* header = new QWidget(list);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 4);
    headerRow->addWidget(parts::iconLabel(header, QString::fromLatin1(look.icon), 18, categoryTone(look.category)));
    const QString label = skillPickerText(this, look.key, look.fallback);
    auto* title = parts::textLabel(header, core::theme::TextRole::titleSmall, "primary");
    title->setText(label + QStringLiteral(" (") + QString::number(group.size()) + QStringLiteral(")"));
    title->setAccessibleName(skillPickerText(this, "skill.picker.category_semantics", "{label} 分类，{count} 个技能",
                                  {{QStringLiteral("label"), label}, {QStringLiteral("count"), static_cast<int>(group.size())}}));
    headerRow->addWidget(title, 1);
    rows->addWidget(header);
    for (const SkillInfo& skill : group) {
      // A skill that cannot be selected keeps its row, with the check box disabled, so it stays
      // visible together with its dependency badge.
      const bool canSelect = skills.canSelect(skill);
      const bool chosen = selection_.contains(skill.skillId);
      auto* tile = new QWidget(list);
      tile->setObjectName(QStringLiteral("llm_skill_picker_item_") + skill.skillId);
      auto* tileRow = new QHBoxLayout(tile);
      tileRow->setContentsMargins(4, 2, 4, 2);
      auto* box = new QCheckBox(tile);
      box->setObjectName(QStringLiteral("llm_skill_picker_check_") + skill.skillId);
      // Done before toggled is connected. The other way round, ticking a chosen row here would
      // call setChosen, which schedules an update, and each rebuild would ask for the next one.
      box->setChecked(chosen);
      box->setEnabled(canSelect);
      box->setAccessibleName(skill.title);
      // Copied for the lambda, because the skill reference points into a list that is gone when
      // updateView returns, while the check box lives on.
      const QString id = skill.skillId;
      connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setChosen(id, on); });
      tileRow->addWidget(box, 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* titleRow = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
      auto* name = parts::textLabel(tile, core::theme::TextRole::bodyMedium);
      name->setText(skill.title);
      titleRow->addWidget(name, 1);
      auto* meta = new QHBoxLayout;
      meta->setSpacing(6);
      if (!skill.dependencies.isEmpty()) {
        // A skill with dependencies but no inspection result gets nullopt, which lets the badge
        // tell "not known" from a known status.
        const auto inspection = skills.inspections.contains(skill.skillId)
                                    ? std::optional<SkillDependencyInspection>(skills.inspections.value(skill.skillId))
                                    : std::nullopt;
        const QString skillId = skill.skillId;
        // The callback is copied when the row is built. A row built before setInstall has run
        // holds an empty one and answers false, so nothing is installed from it.
        const auto install = install_;
        meta->addWidget(new SkillDependencyBadge(inspection, canSelect,
                                                 [install, skillId](SkillDependencyStatus status) -> QCoro::Task<bool> {
                                                   if (!install) co_return false;
                                                   co_return co_await install(skillId, std::move(status));
                                                 },
                                                 tile));
      }
      if (skill.isBuiltin) {
        auto* builtin = parts::chip(tile);
        builtin->setText(skillPickerText(this, "skill.picker.builtin_badge", "内置"));
        builtin->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        meta->addWidget(builtin);
      }
      auto* tokens = parts::textLabel(tile, core::theme::TextRole::labelSmall, "muted");
      tokens->setWordWrap(false);
      tokens->setText(text(this, "skill.picker.token_estimate", "~{count} tokens",
                           {{"count", QString::number(skill.tokenEstimate)}}));
      meta->addWidget(tokens);
      meta->addStretch(1);
      titleRow->addLayout(meta);
      texts->addLayout(titleRow);
      const QString shortDescription = skill.shortDescription();
      if (!shortDescription.isEmpty()) {
        auto* subtitle = parts::textLabel(tile, core::theme::TextRole::bodySmall, "secondary");
        subtitle->setWordWrap(false);
        // Measured with the label's own font, so the text role has to be set first. Descriptions
        // wider than 420 pixels end in an ellipsis, which together with the disabled word wrap
        // keeps them on one line.
        subtitle->setText(subtitle->fontMetrics().elidedText(shortDescription, Qt::ElideRight, 420));
        texts->addWidget(subtitle);
      }
      tileRow->addLayout(texts, 1);
      tileRow->addWidget(parts::iconLabel(tile, categoryIcon(skill.category), 18,
                                          chosen ? parts::IconTone::primary : parts::IconTone::variant),
                         0, Qt::AlignTop);
      rows->addWidget(tile);
    }
    rows->addSpacing(8);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading over the
  // scroll area.
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
}

// The id and the list are taken by value because this coroutine outlives the dialog they come
// from, which deletes itself on close. The container is held by reference and must live until the
// save has finished. Errors are caught here, as the caller drops the task.
QCoro::Task<> saveSkillSelection(core::state::ProviderContainer& container, QString projectId, QStringList skillIds) {
  auto* c = &container;
  try {
    // Storing comes first and the state in memory follows only on success, so a failed save cannot
    // leave the app showing skills that were never stored.
    co_await updateProjectSelectedSkills(*c, projectId, skillIds);
  } catch (...) {
    // The project keeps its old selection, and the user learns that it did.
    const QString reason = c->read(chatSessionGatewaysProvider).failures->publicMessage(std::current_exception());
    skillPickerLog().w(QStringLiteral("skill selection not saved: ") + reason);
    c->read(core::feedback::appFeedbackProvider.notifier())
        .error(core::i18n::tr(c, QStringLiteral("llm.skill_picker.save_failed"), QStringLiteral("Skill 选择未保存：{error}"),
                              {{QStringLiteral("error"), reason}}));
    co_return;
  }
  // The next run of this project sends the skills just saved.
  auto& projects = c->read(projectListProvider.notifier());
  // Read after the await, so changes made to the projects during the save are part of the copy
  // made below. Without a loaded list there is no value, and the current project is tried instead.
  const auto listed = projects.state().valueOrNone();
  const bool inList = listed && std::any_of(listed->begin(), listed->end(),
                                            [&](const ChatProject& p) { return p.id == projectId; });
  if (inList) {
    const auto found = std::find_if(listed->begin(), listed->end(), [&](const ChatProject& p) { return p.id == projectId; });
    // Copies the project with just its skill ids replaced; its other fields stay as they are in
    // the list.
    projects.upsertProject(found->copyWith(ChatProject::Changes{.selectedSkillIds = skillIds}));
    co_return;
  }
  auto& current = c->read(currentProjectProvider.notifier());
  // The user may have moved to another project while the save ran. Without the id check, the
  // skills of the saved project would be written into whichever one is open now.
  if (const auto shown = currentProjectValue(current.state()); shown && shown->id == projectId) {
    current.setProject(shown->copyWith(ChatProject::Changes{.selectedSkillIds = skillIds}));
  }
}

// Needs a current project, since the selection has to belong to one; without it the user gets a
// warning and no dialog opens.
void showSkillPicker(QWidget* context, core::state::ProviderContainer& container) {
  const auto project = currentProjectValue(container.read(currentProjectProvider));
  if (!project) {
    container.read(core::feedback::appFeedbackProvider.notifier())
        .warning(skillPickerText(context, "llm.feedback.project_required", "请先创建或选择一个项目"));
    return;
  }
  const AvailableSkillsState skills = container.read(availableSkillsProvider);
  // Starts a load only when there is nothing to show and none is under way. It is not awaited: the
  // dialog opens right away with a spinner and fills in when the skills arrive.
  if (skills.skills.isEmpty() && !skills.isLoading) (void)container.read(availableSkillsProvider.notifier()).load();
  (void)container.read(skillRepoSyncProvider.notifier()).checkStatus();
  // The project id is fixed at this moment, so the choice goes to the project the dialog was
  // opened for even if the current one changes meanwhile.
  auto* dialog = new SkillPickerDialog(context, project->id);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own, outside the composer's tree: without the composer's scope its list
  // would stay empty and its confirm button without a label.
  core::widgets::shareScope(dialog, context);
  auto* containerPtr = &container;
  // Guarded, because the dialog deletes itself on close and an install callback may still be
  // called or resumed around that time.
  QPointer<SkillPickerDialog> picker(dialog);
  dialog->content()->setInstall([picker, containerPtr](QString skillId, SkillDependencyStatus status) -> QCoro::Task<bool> {
    if (!picker) co_return false;
    co_return co_await installSkillDependency(picker, *containerPtr, std::move(skillId), std::move(status));
  });
  // Runs on accept only, so cancelling or dismissing saves nothing. The id and the selection are
  // read while the signal is being handled, when the dialog still exists.
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, containerPtr] {
    (void)saveSkillSelection(*containerPtr, dialog->projectId(), dialog->content()->selection());
  });
  // open() returns at once instead of waiting for an answer, so the result can come only through
  // the accepted signal.
  dialog->open();
}

// Prepares a plan, shows it to the user, then installs, and returns true only if the last step
// reports no failure. The context widget can vanish during each wait, so it is checked after every
// co_await before it is used again; if it is gone, the coroutine ends without a message.
QCoro::Task<bool> installSkillDependency(QWidget* context, core::state::ProviderContainer& container, QString skillId,
                                         SkillDependencyStatus status) {
  // Stops before any work when the host cannot install this dependency or the status names none;
  // the id read further down relies on this check.
  if (!status.isHostInstallable() || !status.dependency) co_return false;
  QPointer<QWidget> self(context);
  auto& skills = container.read(availableSkillsProvider.notifier());
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto [plan, prepareError] = co_await skills.prepareDependencyInstall(skillId, status.dependency->dependencyId);
  if (!self) co_return false;
  if (!plan) {
    // Uses the reason that came with the missing plan, and a general text if there was none.
    feedback.error(prepareError.value_or(skillPickerText(self, "skill.dependency.install_prepare_failed", "无法生成依赖安装计划")));
    co_return false;
  }
  const auto secrets = co_await showMCPInstallPlanDialog(self, plan->mcpServerPlan);
  // No value from the plan dialog ends the install quietly: nothing has been installed yet, and no
  // error is shown.
  if (!self || !secrets) co_return false;
  const auto failure = co_await skills.installDependency(*plan, *secrets);
  if (!self) co_return false;
  // failure carries the error text, so its absence is what marks success.
  if (!failure) {
    feedback.success(skillPickerText(self, "skill.dependency.install_succeeded", "依赖已安装并验证"));
    co_return true;
  }
  feedback.error(skillPickerText(self, "skill.dependency.install_failed", "依赖安装失败，原配置保持不变：{error}",
                      {{QStringLiteral("error"), *failure}}));
  co_return false;
}

}  // namespace features::llm

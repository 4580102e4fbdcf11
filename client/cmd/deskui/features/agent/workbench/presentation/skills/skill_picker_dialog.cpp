/*
 * Shows the dialog in which the user picks the skills of a project, and stores that choice.
 * showSkillPicker needs a current project; it starts loading skills if there are none, opens the
 * dialog and gives it a way to install dependencies. The content widget builds its parts once,
 * hidden, and updateView then fills them from the watched providers and from one shared selection
 * list, which check boxes, select all and clear all change. That list is seeded once from the
 * project, and confirming before this does nothing. Confirming hands the changes to
 * saveSkillSelection, and the dialog closes only when that reports success.
 */
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"

#include "core/async/frame.h"
#include "core/theme/spacing.h"
#include "core/widgets/dialog_support.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/mcp_install_review.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/skills/skill_picker_rules.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;
namespace {

// Keys are plain ASCII, but the fallbacks hold Chinese text, so they have to be decoded as UTF-8;
// Latin-1 would turn each of their bytes into a character of its own.
QString skillPickerText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// How a category is presented: its translation key, the text used as fallback and its icon name.
// Plain C strings let the table below be constexpr, and as literals they live as long as the
// program, so sections may keep the bare pointers.
struct CategoryLook {
  SkillCategory category;
  const char* key;
  const char* fallback;
  const char* icon;
};

// The order here is the order of the sections in the list. A new category needs a row: buildBody
// makes one section per row, and updateView puts a skill only into the section of its own
// category, so without a row its skills would not be listed.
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
  return QStringLiteral("help_outline");
}

// Each category's header has an accent of its own from the scheme.
parts::IconTone categoryTone(SkillCategory category) {
  // There is no default label, so a compiler that checks enum switches can point out a category
  // that was added without a tone. Unspecified leaves the switch and takes the neutral tone below.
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
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-SkillPicker"));
  return logger;
}

}  // namespace

// One skill: its check box, title, dependency verdict, built-in chip, token estimate, short
// description and category icon; made once per skill id.
class SkillPickerTile final : public QWidget {
 public:
  // Builds the row without any skill data; show() fills it and may be called again and again. The
  // badge is not made here, because many rows may never need one.
  SkillPickerTile(SkillPickerContent* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* tileRow = new QHBoxLayout(this);
    tileRow->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::xxs));
    box_ = new QCheckBox(this);
    // A press goes to the content's selection list, not into the tile. The content then asks for
    // an update, which comes back through show() with the new state, so the box and the list
    // cannot drift apart.
    connect(box_, &QCheckBox::toggled, this, [this](bool on) {
      if (content_) content_->setChosen(skillId_, on);
    });
    tileRow->addWidget(box_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    titleRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    name_ = parts::textLabel(this, core::theme::TextRole::bodyMedium);
    titleRow_->addWidget(name_, 1);
    meta_ = new QHBoxLayout;
    meta_->setSpacing(Spacing::sm);
    builtin_ = parts::chip(this);
    // The Maximum policy stops the chip from growing beyond its text when the row has space left
    // over.
    builtin_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    builtin_->hide();
    meta_->addWidget(builtin_);
    tokens_ = parts::textLabel(this, core::theme::TextRole::labelSmall, "muted");
    tokens_->setWordWrap(false);
    meta_->addWidget(tokens_);
    meta_->addStretch(1);
    titleRow_->addLayout(meta_);
    texts->addLayout(titleRow_);
    subtitle_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "secondary");
    subtitle_->setWordWrap(false);
    subtitle_->hide();
    texts->addWidget(subtitle_);
    tileRow->addLayout(texts, 1);
    icon_ = parts::iconLabel(this, QString(), 18);
    tileRow->addWidget(icon_, 0, Qt::AlignTop);
  }

  // Brings the whole row in line with the given state; it hides QWidget::show() for callers
  // holding this type. Every value has to be set on each call, since the same tile is reused when
  // its skill's data changes.
  void show(const SkillInfo& skill, const AvailableSkillsState& skills, bool chosen, bool compact,
            const SkillPickerContent::Install& install) {
    skillId_ = skill.skillId;
    setObjectName(QStringLiteral("llm_skill_picker_item_") + skill.skillId);
    const bool canSelect = skills.canSelect(skill);
    box_->setObjectName(QStringLiteral("llm_skill_picker_check_") + skill.skillId);
    {
      // The state shows the selection; only a press of the user changes it.
      const QSignalBlocker quiet(box_);
      // Without the blocker, a changed value would emit toggled, call setChosen() and ask for
      // another update from inside the running one.
      box_->setChecked(chosen);
    }
    box_->setEnabled(canSelect);
    box_->setAccessibleName(skill.title);
    // In a compact layout the chips and the token estimate move below the title instead of
    // standing at its right.
    titleRow_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    name_->setText(skill.title);
    // A skill without an inspection is passed on as nullopt. Calling value() alone would give a
    // default-made inspection, which the badge could not tell from a real one.
    const auto inspection = skills.inspections.contains(skill.skillId)
                                ? std::optional<SkillDependencyInspection>(skills.inspections.value(skill.skillId))
                                : std::nullopt;
    // The badge is made the first time the skill has dependencies and is kept from then on; later
    // it is only hidden or shown. The skill id bound into it stays right because a tile serves one
    // id for its whole life.
    if (!skill.dependencies.isEmpty() && badge_ == nullptr) {
      // The install function and the id are passed as arguments, not captured: a coroutine copies
      // its by-value parameters into its frame, while captures live in the lambda object and can
      // be gone when the coroutine resumes.
      badge_ = new SkillDependencyBadge(
          inspection, canSelect,
          core::async::bindFrame(
              [](auto install, auto skillId, SkillDependencyStatus status) -> QCoro::Task<bool> {
                if (!install) co_return false;
                co_return co_await install(skillId, std::move(status));
              },
              install, skill.skillId),
          this);
      // Index 0 puts the badge before the built-in chip, although it is made after it.
      meta_->insertWidget(0, badge_);
    }
    if (badge_ != nullptr) {
      badge_->setVerdict(inspection, canSelect);
      badge_->setVisible(!skill.dependencies.isEmpty());
    }
    builtin_->setVisible(skill.isBuiltin);
    builtin_->setText(skillPickerText(this, "skill.picker.builtin_badge", "内置"));
    tokens_->setText(text(this, "skill.picker.token_estimate", "~{count} tokens",
                          {{"count", QString::number(skill.tokenEstimate)}}));
    const QString shortDescription = skill.shortDescription();
    subtitle_->setVisible(!shortDescription.isEmpty());
    // The label does not wrap, so the text is cut to 420 pixels with an ellipsis at the end; a
    // long description would otherwise widen the row.
    subtitle_->setText(subtitle_->fontMetrics().elidedText(shortDescription, Qt::ElideRight, 420));
    const QString icon = categoryIcon(skill.category);
    const auto tone = chosen ? parts::IconTone::primary : parts::IconTone::variant;
    // The icon is set again only if its name or tone differs, for example when ticking the skill
    // turns the tone from variant to primary. Other updates leave it alone.
    if (parts::iconName(icon_) != icon ||
        parts::iconTone(icon_) != tone) {
      parts::setIcon(icon_, icon, 18, tone);
    }
  }

 private:
  // A guarded pointer: it becomes null when the content is destroyed, and the toggled handler
  // checks it before use.
  QPointer<SkillPickerContent> content_;
  QString skillId_;
  QCheckBox* box_ = nullptr;
  QBoxLayout* titleRow_ = nullptr;
  QLabel* name_ = nullptr;
  QHBoxLayout* meta_ = nullptr;
  // Null until the skill first has dependencies, so check it before use.
  SkillDependencyBadge* badge_ = nullptr;
  QLabel* builtin_ = nullptr;
  QLabel* tokens_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* icon_ = nullptr;
};

// A category's header with its count, then its skills; hidden while none of them is shown.
class SkillCategorySection final : public QWidget {
 public:
  // The header is laid out here without text. Title and count come with show(), which looks the
  // label up again on each call so that it follows a change of language.
  SkillCategorySection(SkillPickerContent* content, SkillCategory category, const QString& icon, const char* key,
                       const char* fallback, QWidget* parent)
      : QWidget(parent), content_(content), category_(category), key_(key), fallback_(fallback) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::xs);
    headerRow->addWidget(parts::iconLabel(header, icon, 18, categoryTone(category)));
    title_ = parts::textLabel(header, core::theme::TextRole::titleSmall, "primary");
    headerRow->addWidget(title_, 1);
    column->addWidget(header);
    auto* tiles = new QVBoxLayout;
    tiles->setContentsMargins(Insets::none);
    tiles->setSpacing(Spacing::xxs);
    column->addLayout(tiles);
    column->addSpacing(8);
    // The row list puts its tiles into this inner layout, so the header above and the spacing
    // below stay outside its reach.
    tiles_ = std::make_unique<core::widgets::KeyedRowList<SkillPickerTile>>(tiles);
    hide();
  }

  [[nodiscard]] SkillCategory category() const { return category_; }

  // Called for empty groups too: that is how a section disappears when a search leaves it without
  // a match. With three skills left, the title reads as the label followed by "(3)".
  void show(const QList<SkillInfo>& group, const AvailableSkillsState& skills, const QStringList& selection, bool compact,
            const SkillPickerContent::Install& install) {
    setVisible(!group.isEmpty());
    const QString label = skillPickerText(this, key_, fallback_);
    title_->setText(label + QStringLiteral(" (") + QString::number(group.size()) + QStringLiteral(")"));
    title_->setAccessibleName(skillPickerText(this, "skill.picker.category_semantics", "{label} 分类，{count} 个技能",
                                              {{QStringLiteral("label"), label}, {QStringLiteral("count"), static_cast<int>(group.size())}}));
    // Rows are matched by skill id, so a skill that stays in the group keeps its tile, and with it
    // the check box and badge. The second function makes a tile for a new id; the third fills in
    // the current state.
    tiles_->sync(
        group, [](const SkillInfo& skill) { return skill.skillId; },
        [this](const SkillInfo&) { return new SkillPickerTile(content_, this); },
        [&](SkillPickerTile& tile, const SkillInfo& skill) {
          tile.show(skill, skills, selection.contains(skill.skillId), compact, install);
        });
  }

 private:
  SkillPickerContent* content_;
  SkillCategory category_;
  const char* key_;
  const char* fallback_;
  QLabel* title_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<SkillPickerTile>> tiles_;
};

// The lambda runs before the base class is constructed, because the base needs title, content and
// buttons as its options. It therefore must not use members of this dialog, and it takes its texts
// through the parent.
SkillPickerDialog::SkillPickerDialog(QWidget* parent, QString projectId)
    : ResponsiveDialog(parent, [&] {
        auto* title = new QWidget;
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(Insets::none);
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
        // Cancel and confirm are made without a parent and handed over as actions, while the two
        // choice buttons belong to the title row. The content gets pointers to three of them,
        // since it sets their labels, visibility or enabled state.
        auto* cancel = parts::button(nullptr, "text");
        cancel->setObjectName(QStringLiteral("llm_skill_picker_cancel"));
        cancel->setText(skillPickerText(parent, "common.cancel", "取消"));
        auto* confirm = parts::button(nullptr, "filled");
        confirm->setObjectName(QStringLiteral("llm_skill_picker_confirm"));
        auto* content = new SkillPickerContent(all, none, confirm);
        content->setMinimumHeight(260);
        // The limit follows the height available to a dialog on this parent, less 40 pixels.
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
  // The content was made inside the options lambda, so it is found again as a child once the base
  // has taken it in. The buttons below are found by their object names: renaming one there means
  // renaming it here.
  content_ = findChild<SkillPickerContent*>();
  // Seeding prefers this id over the current project, so it has to be set before an update finds
  // skills; seeding happens only once.
  content_->setProjectId(projectId_);
  connect(findChild<QPushButton*>(QStringLiteral("llm_skill_picker_cancel")), &QPushButton::clicked, this,
          [this] { reject(); });
  connect(findChild<QPushButton*>(QStringLiteral("llm_skill_picker_confirm")), &QPushButton::clicked, this,
          [this] { confirm(); });
}

// Leads to one of three results: nothing happens while there is no scope or no seeded selection,
// an unchanged choice closes at once without a save, and a changed one is saved first.
void SkillPickerDialog::confirm() {
  auto* container = core::state::findScope(this);
  // Before seeding, the selection is empty merely because nothing was loaded. Confirming then must
  // not be taken as a wish to remove the project's skills.
  if (container == nullptr || !content_->isSeeded()) return;
  const SelectionChanges changes = content_->changes();
  if (changes.isEmpty()) {
    accept();
    return;
  }
  // The frame holds the picker open until the node agent answers: a second confirm cannot start
  // a save of its own meanwhile, and a failed save leaves the choice as it was made.
  (void)runSave<bool>(
      core::async::bindFrame(
          [](core::state::ProviderContainer* container, QString projectId, SelectionChanges changes) -> QCoro::Task<bool> {
            co_return co_await saveSkillSelection(*container, std::move(projectId), std::move(changes));
          },
          container, projectId_, changes),
      [this](bool stored) {
        // On false the dialog stays open with the selection untouched, so the user can try again
        // or cancel; saveSkillSelection decides what the user is told.
        if (stored) accept();
      });
}

// The three buttons live in the dialog's title and action row, not in this widget. The content is
// made before the dialog and without a parent, which is why its handlers check scope() before they
// read a provider.
SkillPickerContent::SkillPickerContent(QPushButton* selectAllButton, QPushButton* clearAllButton, QPushButton* confirm,
                                       QWidget* parent)
    : ConsumerWidget(parent), selectAll_(selectAllButton), clearAll_(clearAllButton), confirm_(confirm) {
  setObjectName(QStringLiteral("llm_skill_picker_content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  connect(selectAll_, &QPushButton::clicked, this, [this] { selectAll(); });
  connect(clearAll_, &QPushButton::clicked, this, [this] { clearAll(); });
  buildBody(column);
}

SkillPickerContent::~SkillPickerContent() = default;

namespace {

// A box whose child sits in the middle of the space it gets.
QWidget* centred(QWidget* parent, QWidget** inner, const QString& objectName = {}) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(Insets::none);
  layout->addStretch(1);
  auto* box = new QWidget(holder);
  if (!objectName.isEmpty()) box->setObjectName(objectName);
  layout->addWidget(box);
  layout->addStretch(1);
  *inner = box;
  holder->hide();
  return holder;
}

}  // namespace

// Runs once, from the constructor, and creates the parts with their signals but mostly without
// text. They start hidden, since only updateView knows which of them fits the current state.
void SkillPickerContent::buildBody(QVBoxLayout* column) {
  // Badges made before setInstall() still reach the install given later.
  QPointer<SkillPickerContent> self(this);
  // Tiles get this forwarding function instead of install_ itself. It looks install_ up at the
  // moment of the press and returns false if the content is gone or no install was set.
  installVia_ = core::async::bindFrame(
      [](auto self, QString skillId, SkillDependencyStatus status) -> QCoro::Task<bool> {
        if (!self || !self->install_) co_return false;
        co_return co_await self->install_(std::move(skillId), std::move(status));
      },
      self);
  // Repository sync banner.
  syncBanner_ = new QFrame(this);
  syncBanner_->setObjectName(QStringLiteral("llm_skill_picker_sync_banner"));
  core::theme::setVariant(syncBanner_, "surface", "card");
  auto* syncRow = new QHBoxLayout(syncBanner_);
  syncRow->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
  syncFailedIcon_ = parts::iconLabel(syncBanner_, QStringLiteral("cloud_off"), 18, parts::IconTone::error);
  syncRow->addWidget(syncFailedIcon_);
  syncSpinner_ = new parts::BusySpinner(16, parts::IconTone::primary, syncBanner_);
  syncRow->addWidget(syncSpinner_);
  syncText_ = parts::textLabel(syncBanner_, core::theme::TextRole::bodySmall, "primary");
  syncRow->addWidget(syncText_, 1);
  syncRetry_ = parts::button(syncBanner_, "text");
  syncRetry_->setObjectName(QStringLiteral("llm_skill_picker_sync_retry"));
  // The returned task is dropped on purpose: progress and failure come back through the watched
  // sync provider, which updateView reads.
  connect(syncRetry_, &QPushButton::clicked, this, [this] {
    if (scope()) (void)scope()->read(skillRepoSyncProvider.notifier()).sync();
  });
  syncRow->addWidget(syncRetry_);
  syncBanner_->hide();
  column->addWidget(syncBanner_);

  budget_ = new QWidget(this);
  budget_->setObjectName(QStringLiteral("llm_skill_picker_budget"));
  auto* budgetColumn = new QVBoxLayout(budget_);
  budgetColumn->setContentsMargins(Insets::none);
  budgetColumn->setSpacing(Spacing::xs);
  auto* budgetRow = new QHBoxLayout;
  budgetIcon_ = parts::iconLabel(budget_, QStringLiteral("data_usage"), 18, parts::IconTone::primary);
  budgetRow->addWidget(budgetIcon_);
  budgetText_ = parts::textLabel(budget_, core::theme::TextRole::bodySmall, "primary");
  budgetText_->setObjectName(QStringLiteral("llm_skill_picker_budget_text"));
  budgetRow->addWidget(budgetText_, 1);
  budgetColumn->addLayout(budgetRow);
  budgetBar_ = new QProgressBar(budget_);
  budgetBar_->setObjectName(QStringLiteral("llm_skill_picker_budget_bar"));
  // The bar takes a percentage. QProgressBar ignores a value outside its range, so the budget's
  // percent() has to stay within 0 and 100 for the bar to follow it.
  budgetBar_->setRange(0, 100);
  budgetBar_->setTextVisible(false);
  budgetBar_->setFixedHeight(4);
  budgetColumn->addWidget(budgetBar_);
  budget_->hide();
  column->addWidget(budget_);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("llm_skill_picker_search"));
  search_->setClearButtonEnabled(true);
  search_->setInputMethodHints(Qt::ImhNoPredictiveText);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { setQuery(q); });
  search_->hide();
  column->addWidget(search_);

  QWidget* inner = nullptr;
  loading_ = centred(this, &inner);
  auto* loadingColumn = new QVBoxLayout(inner);
  loadingColumn->setContentsMargins(Insets::none);
  loadingColumn->addWidget(new parts::BusySpinner(28, parts::IconTone::primary, inner), 0, Qt::AlignHCenter);
  // The progress, failure, empty and no-match parts and the list all have stretch 1. As updateView
  // shows one of them at a time, that one takes all the height left below the search field.
  column->addWidget(loading_, 1);

  failed_ = centred(this, &inner);
  auto* failedColumn = new QVBoxLayout(inner);
  failedColumn->addWidget(parts::iconLabel(inner, QStringLiteral("error_outline"), 32, parts::IconTone::error), 0,
                          Qt::AlignHCenter);
  failedText_ = parts::textLabel(inner, core::theme::TextRole::bodyMedium, "error");
  failedText_->setAlignment(Qt::AlignHCenter);
  failedColumn->addWidget(failedText_);
  failedRetry_ = parts::button(inner, "tonal", QStringLiteral("refresh"));
  failedRetry_->setObjectName(QStringLiteral("llm_skill_picker_retry"));
  connect(failedRetry_, &QPushButton::clicked, this, [this] {
    if (scope()) (void)scope()->read(availableSkillsProvider.notifier()).load();
  });
  failedColumn->addWidget(failedRetry_, 0, Qt::AlignHCenter);
  column->addWidget(failed_, 1);

  // Shown when loading ended without skills and without an error; its button starts a repository
  // sync, whereas the failure part's button loads the skills again.
  empty_ = centred(this, &inner, QStringLiteral("llm_skill_picker_empty"));
  auto* emptyColumn = new QVBoxLayout(inner);
  emptyColumn->addWidget(parts::iconLabel(inner, QStringLiteral("auto_awesome"), 36, parts::IconTone::variant), 0,
                         Qt::AlignHCenter);
  emptyTitle_ = parts::textLabel(inner, core::theme::TextRole::titleSmall);
  emptyTitle_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyTitle_);
  emptyHint_ = parts::textLabel(inner, core::theme::TextRole::bodySmall, "secondary");
  emptyHint_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyHint_);
  emptySync_ = parts::button(inner, "tonal", QStringLiteral("cloud_download"));
  emptySync_->setObjectName(QStringLiteral("llm_skill_picker_sync"));
  connect(emptySync_, &QPushButton::clicked, this, [this] {
    if (scope()) (void)scope()->read(skillRepoSyncProvider.notifier()).sync();
  });
  emptyColumn->addWidget(emptySync_, 0, Qt::AlignHCenter);
  column->addWidget(empty_, 1);

  noMatch_ = parts::textLabel(this, core::theme::TextRole::bodyMedium, "secondary");
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatch_->hide();
  column->addWidget(noMatch_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("llm_skill_picker_list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::xxs);
  // Sections are made for all categories up front and stay for good. Skills coming and going
  // change only the tiles inside them, so the order of categories never shifts.
  for (const auto& look : kCategories) {
    auto* section = new SkillCategorySection(this, look.category, QString::fromLatin1(look.icon), look.key, look.fallback, list);
    sections_.append(section);
    rows->addWidget(section);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  scroll->hide();
  list_ = scroll;
  column->addWidget(scroll, 1);
}

// Keeps the selection free of duplicates and in the order of choosing. With [a, b], choosing b
// again changes nothing, choosing c gives [a, b, c], and dropping a then leaves [b, c].
void SkillPickerContent::setChosen(const QString& skillId, bool chosen) {
  if (chosen && !selection_.contains(skillId)) selection_.append(skillId);
  if (!chosen) selection_.removeAll(skillId);
  scheduleUpdate();
}

void SkillPickerContent::selectAll() {
  if (!scope()) return;
  selection_ = selectAllSkills(scope()->read(availableSkillsProvider), selection_);
  scheduleUpdate();
}

// Empties the list itself, so it also removes skills whose check box is disabled and cannot be
// unticked by hand.
void SkillPickerContent::clearAll() {
  selection_.clear();
  scheduleUpdate();
}

void SkillPickerContent::setQuery(const QString& query) {
  // An unchanged query needs no new filtering and no update.
  if (query == query_) return;
  query_ = query;
  scheduleUpdate();
}

// Derives the whole view from the providers and the selection. The watches stand before any early
// return, so each run registers them all; the language is watched only for its effect, as a change
// must renew the texts.
void SkillPickerContent::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const AvailableSkillsState skills = watch(availableSkillsProvider);
  const RepoSyncState sync = watch(skillRepoSyncProvider);
  const auto project = currentProjectValue(watch(currentProjectProvider));
  // Seeds at the first update that has skills, and never again. A later reload or a change in the
  // project would otherwise overwrite what the user has ticked meanwhile.
  if (!seeded_ && !skills.skills.isEmpty()) {
    seeded_ = true;
    // The project's store holds what a save still running stores, or what the node agent answered
    // last; the project as listed seeds it when it holds nothing yet.
    auto* container = scope();
    // The id given to the dialog wins over the current project; without either it stays empty and
    // no store is read.
    const QString id = !projectId_.isEmpty() ? projectId_ : project ? project->id : QString();
    // Tells whether the current project is the one being edited. If the dialog was opened for p1
    // and the user has since moved to p2, this is false, and p2's skills are not used for p1.
    const bool listed = project && project->id == id;
    std::optional<QStringList> held;
    if (container && !id.isEmpty()) {
      auto& store = container->read(projectSkillsStoreProvider(id).notifier());
      if (listed) store.seed(project->selectedSkillIds);
      held = store.record().shown();
    }
    // The store's record comes first, then the listed project's own ids, then an empty list. If
    // the store shows [a] while the project still lists [a, b], the selection starts from [a].
    selection_ = seedSkillSelection(skills, held ? *held : listed ? project->selectedSkillIds : QStringList{});
    // Keeps the starting point beside the selection, which changes from here on.
    seed_ = selection_;
  }
  QSet<QString> distinct;
  // Counts distinct ids, because the selection holds an id only once. With skills a, b, b and both
  // ids chosen, 2 < 2 is false and select all hides; compared with the list's length of 3 it would
  // stay.
  for (const SkillInfo& skill : skills.skills) distinct.insert(skill.skillId);
  selectAll_->setVisible(seeded_ && selection_.size() < distinct.size());
  selectAll_->setAccessibleName(selectAll_->text());
  clearAll_->setVisible(!selection_.isEmpty());
  clearAll_->setAccessibleName(clearAll_->text());
  confirm_->setText(skillPickerText(this, "common.confirm_count", "确认 ({count})",
                         {{QStringLiteral("count"), static_cast<int>(selection_.size())}}));
  confirm_->setAccessibleName(confirm_->text());
  // Until the skills loaded the picker shows no choice of the project's: there is nothing to confirm.
  // While the dialog saves, its save holds the buttons.
  if (const auto* dialog = core::widgets::ResponsiveDialog::of(this); dialog == nullptr || !dialog->saving()) {
    confirm_->setEnabled(seeded_);
  }

  showSync(sync);

  // Token budget: it informs, it blocks nothing.
  budget_->setVisible(seeded_ && !selection_.isEmpty());
  if (seeded_ && !selection_.isEmpty()) {
    QSet<QString> chosen(selection_.begin(), selection_.end());
    // Only the used amount is given, so the limit is the default of the budget type. Going over it
    // changes icon, tone and text here, but leaves the confirm button alone.
    const SkillTokenBudget budget{.used = skills.totalTokens(chosen)};
    const core::i18n::I18nArgs args{{QStringLiteral("used"), budget.used}, {QStringLiteral("max"), budget.max}};
    const QString icon = budget.over() ? QStringLiteral("warning") : QStringLiteral("data_usage");
    if (parts::iconName(budgetIcon_) != icon) {
      parts::setIcon(budgetIcon_, icon, 18, budget.over() ? parts::IconTone::error : parts::IconTone::primary);
    }
    budgetIcon_->setAccessibleName(budget.over() ? skillPickerText(this, "skill.picker.token_warning_semantics", "警告：超出 Token 预算")
                                                 : skillPickerText(this, "skill.picker.token_ok_semantics", "Token 用量正常"));
    // The tone is compared first, so the style variant is set again only when the budget crosses
    // its limit, not on each tick of a box. The sync banner does the same.
    if (budgetText_->property("tone").toString() != QLatin1String(budget.over() ? "error" : "primary")) {
      core::theme::setVariant(budgetText_, "tone", budget.over() ? "error" : "primary");
    }
    budgetText_->setText(budget.over()
                             ? skillPickerText(this, "skill.picker.token_over", "超出预算：已使用 {used}，上限 {max}（部分技能将被截断）", args)
                             : skillPickerText(this, "skill.picker.token_budget", "Token 预算：已使用 {used}，上限 {max}", args));
    budgetText_->setAccessibleName(budget.over() ? skillPickerText(this, "skill.picker.token_over_semantics",
                                                                   "Token 预算超出：已使用 {used}，上限 {max}，部分技能将被截断", args)
                                                 : skillPickerText(this, "skill.picker.token_budget_semantics",
                                                                   "Token 预算：已使用 {used}，上限 {max}", args));
    budgetBar_->setValue(budget.percent());
    budgetBar_->setAccessibleName(skillPickerText(this, "skill.picker.token_usage_percent", "Token 使用率 {percent}%",
                                                  {{QStringLiteral("percent"), budget.percent()}}));
  }

  search_->setVisible(!skills.skills.isEmpty());
  search_->setPlaceholderText(skillPickerText(this, "skill.picker.search_hint", "搜索标题、描述或标签"));
  search_->setAccessibleName(search_->placeholderText());

  // The body: one of progress, a failure, the empty hint, no match or the list.
  const bool loading = skills.isLoading && skills.skills.isEmpty();
  // Failure counts only while there are no skills. If a reload fails or is still running after
  // skills were loaded, loading, failed and empty are all false, and the list stays usable.
  const bool failed = !loading && skills.error && skills.skills.isEmpty();
  const bool empty = !loading && !failed && skills.skills.isEmpty();
  const QList<SkillInfo> shown = skills.skills.isEmpty() ? QList<SkillInfo>() : filterSkillsForQuery(skills.skills, query_);
  // With skills present, either this or the no-match text is shown: five skills and a query that
  // fits none give no match, and a query that fits two gives the list.
  const bool listed = !skills.skills.isEmpty() && !shown.isEmpty();
  loading_->setVisible(loading);
  failed_->setVisible(failed);
  if (failed) {
    failedText_->setText(skillPickerText(this, "skill.picker.error_with_detail", "加载技能失败: {error}",
                                         {{QStringLiteral("error"), *skills.error}}));
    failedRetry_->setText(skillPickerText(this, "common.retry", "重试"));
  }
  empty_->setVisible(empty);
  emptyTitle_->setText(skillPickerText(this, "skill.picker.empty", "暂无可用技能"));
  emptyHint_->setText(skillPickerText(this, "skill.picker.empty.hint", "点击下方按钮同步社区技能，或在设置中创建自定义技能"));
  emptySync_->setText(skillPickerText(this, "skill.picker.sync", "同步社区技能"));
  noMatch_->setVisible(!skills.skills.isEmpty() && shown.isEmpty());
  noMatch_->setText(skillPickerText(this, "skill.picker.search_empty", "没有匹配的技能"));
  list_->setVisible(listed);
  // The sections keep their previous tiles while the list is hidden; they are brought up to date
  // by the next run that has something to list.
  if (!listed) return;
  // A width of 599 stacks title and chips, 600 puts them in one row. A width of zero says nothing
  // about the space to come, so it counts as wide.
  const bool compact = width() > 0 && width() < 600;
  for (auto* section : sections_) {
    QList<SkillInfo> group;
    for (const SkillInfo& skill : shown) {
      if (skill.category == section->category()) group.append(skill);
    }
    // Also called with an empty group, since the section then hides itself. The group keeps the
    // order of the filtered list.
    section->show(group, skills, selection_, compact, installVia_);
  }
}

void SkillPickerContent::showSync(const RepoSyncState& sync) {
  const bool failed = sync.status == RepoSyncStatus::failed;
  const bool busy = sync.status == RepoSyncStatus::cloning || sync.status == RepoSyncStatus::pulling;
  syncBanner_->setVisible(failed || busy);
  // With neither a failure nor a sync running, the banner is hidden and its old texts may stay.
  if (!failed && !busy) return;
  syncFailedIcon_->setVisible(failed);
  syncSpinner_->setVisible(busy);
  syncRetry_->setVisible(failed);
  syncRetry_->setText(skillPickerText(this, "common.retry", "重试"));
  if (syncText_->property("tone").toString() != QLatin1String(failed ? "error" : "primary")) {
    core::theme::setVariant(syncText_, "tone", failed ? "error" : "primary");
  }
  // Past the early return, a state that is neither failed nor cloning can only be pulling, so the
  // last text needs no test of its own.
  syncText_->setText(failed ? skillPickerText(this, "skill.picker.sync_failed_with_detail", "同步失败: {error}",
                                              {{QStringLiteral("error"), sync.message}})
                     : sync.status == RepoSyncStatus::cloning
                         ? skillPickerText(this, "skill.picker.sync_downloading", "正在下载社区技能...")
                         : skillPickerText(this, "skill.picker.sync_updating", "正在更新社区技能..."));
}

// Returns true only if the choice was saved as asked. The other outcomes give false, which keeps
// the dialog open, and those the user should know of are reported here.
QCoro::Task<bool> saveSkillSelection(core::state::ProviderContainer& container, QString projectId,
                                     SelectionChanges changes) {
  auto* c = &container;
  // The container can be destroyed while the save is awaited. This weak token is taken before the
  // wait, as afterwards the container itself could no longer be asked.
  const std::weak_ptr<const bool> scope = container.liveness();
  // The project id is passed without a move because it is needed again below to show the stored
  // fields.
  const auto change = co_await updateProjectSelectedSkills(*c, projectId, std::move(changes));
  // Checked before the container is touched again: an expired token or a false value both mean
  // that it is gone, and then nothing may be shown or reported.
  if (const auto live = scope.lock(); !live || !*live) co_return false;
  using core::state::RecordRefusal;
  // The next run of this project sends what the node agent now holds, kept as asked or not.
  if (change.stored && (change.saved() || change.refusal == RecordRefusal::keptOther)) {
    showStoredProjectFields(*c, projectId, ChatProject::Changes{.selectedSkillIds = *change.stored});
  }
  if (change.saved()) co_return true;
  // Ends without a message when this was not the newest change or the record is gone.
  if (!change.newest || change.refusal == RecordRefusal::gone) co_return false;
  if (change.refusal == RecordRefusal::keptOther) {
    // Not saved: the picker stays open with the user's choice, and says so.
    c->read(core::feedback::appFeedbackProvider.notifier())
        .warning(core::i18n::tr(c, QStringLiteral("llm.skill_picker.kept_other"),
                                QStringLiteral("技能选择未按所选保存：本地服务保留了另一组技能，项目显示它保存的技能")));
    co_return false;
  }
  // The project keeps its stored selection, and the user learns that it did.
  const QString reason = c->read(chatSessionGatewaysProvider).failures->publicMessage(change.error);
  skillPickerLog().w(QStringLiteral("skill selection not saved: ") + reason);
  core::feedback::postFailure(
      c->read(core::feedback::appFeedbackProvider.notifier()),
      core::feedback::publicFailureTold(change.error, core::i18n::tr(c, QStringLiteral("llm.skill_picker.save_failed"),
                                                                     QStringLiteral("Skill 选择未保存：{error}"),
                                                                     {{QStringLiteral("error"), reason}})));
  co_return false;
}

// Sets the dialog up completely before it opens: scope and install function have to be in place
// before the user can press anything.
void showSkillPicker(QWidget* context, core::state::ProviderContainer& container) {
  const auto project = currentProjectValue(container.read(currentProjectProvider));
  if (!project) {
    container.read(core::feedback::appFeedbackProvider.notifier())
        .warning(skillPickerText(context, "llm.feedback.project_required", "请先创建或选择一个项目"));
    return;
  }
  const AvailableSkillsState skills = container.read(availableSkillsProvider);
  // Loads only if there are no skills and no load is running, so opening the picker does not start
  // a second load beside the first. After a failed load, opening it tries again.
  if (skills.skills.isEmpty() && !skills.isLoading) (void)container.read(availableSkillsProvider.notifier()).load();
  (void)container.read(skillRepoSyncProvider.notifier()).checkStatus();
  auto* dialog = new SkillPickerDialog(context, project->id);
  // The dialog deletes itself on closing, so the install function below holds it through a guarded
  // pointer instead of a bare one.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own, outside the composer's tree: without the composer's scope its list
  // would stay empty and its confirm button without a label.
  core::widgets::shareScope(dialog, context);
  auto* containerPtr = &container;
  QPointer<SkillPickerDialog> picker(dialog);
  dialog->content()->setInstall(core::async::bindFrame(
      [](auto picker, auto containerPtr, QString skillId, SkillDependencyStatus status) -> QCoro::Task<bool> {
        if (!picker) co_return false;
        co_return co_await installSkillDependency(picker, *containerPtr, std::move(skillId), std::move(status));
      },
      picker, containerPtr));
  // open() returns at once and the dialog lives on by itself; the result is handled in its own
  // confirm().
  dialog->open();
}

// Goes through three waits: preparing a plan, having it reviewed, installing it. True means that
// the dependency was installed; a refusal, a missing answer, a closed dialog and a failure all
// give false.
QCoro::Task<bool> installSkillDependency(QWidget* context, core::state::ProviderContainer& container, QString skillId,
                                         SkillDependencyStatus status) {
  // Stops before any work if the host cannot install it or if there is no dependency, since its id
  // is read below.
  if (!status.isHostInstallable() || !status.dependency) co_return false;
  QPointer<QWidget> self(context);
  auto& skills = container.read(availableSkillsProvider.notifier());
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto [plan, prepareError] = co_await skills.prepareDependencyInstall(skillId, status.dependency->dependencyId);
  // The user may close the dialog during a wait, so the pointer is checked after each one. Without
  // it the next text lookup or review would use a deleted widget.
  if (!self) co_return false;
  if (!plan) {
    // A refusal reads as its public failure text, which names its id and guidance.
    if (prepareError) {
      // The given text already explains the failure, so it is shown as it is; the general sentence
      // below serves when there is no plan and no reason either.
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself, *prepareError);
    } else {
      feedback.error(skillPickerText(self, "skill.dependency.install_prepare_failed", "无法生成依赖安装计划"));
    }
    co_return false;
  }
  const auto review = container.read(mcpInstallReviewProvider);
  // The review gets the dialog as its context and the server plan to show. If it returns no value,
  // nothing is installed and no message appears; otherwise the value goes into the install call.
  const auto secrets = co_await review(self, plan->mcpServerPlan);
  if (!self || !secrets) co_return false;
  const auto failure = co_await skills.installDependency(*plan, *secrets);
  if (!self) co_return false;
  // The result is an optional failure text, so empty means success.
  if (!failure) {
    feedback.success(skillPickerText(self, "skill.dependency.install_succeeded", "依赖已安装并验证"));
    co_return true;
  }
  feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                 skillPickerText(self, "skill.dependency.install_failed", "依赖安装失败，原配置保持不变：{error}",
                                 {{QStringLiteral("error"), *failure}}));
  co_return false;
}

}  // namespace features::agent

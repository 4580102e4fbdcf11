// The software page: the detection count, the set-up guide, one card per component with its
// version, path, supply chain and install instructions, and an overview of all components.

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/presentation/software_provider.h"
#include "features/environment/presentation/software_repair_flow.h"
#include "features/environment/presentation/software_setup_guide.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

namespace {

using core::theme::StatusVisualTheme;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Returns a function rather than a colour, so the theme is read from the widget each time the
// colour is asked for and a theme change is picked up.
ThemeColor cardFill() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); };
}

// A colour that follows a flag of the view it belongs to; call core::theme::notifyThemeChanged on
// the widget after the flag changes.
ThemeColor flagColor(const bool* flag, core::theme::Argb StatusVisualTheme::*on, core::theme::Argb StatusVisualTheme::*off) {
  // The lambda keeps the address of the flag, not its value, so one colour function can give both
  // results over time. The flag must therefore stay at the same address for as long as the colour
  // may be asked for; the views here keep it as a member.
  return [flag, on, off](const QWidget* w) { return statusColor(*flag ? on : off)(w); };
}

void setFlag(bool& flag, bool value, QWidget* repaint) {
  // An unchanged value ends here, so showing the same data again sends no theme notice. This also
  // holds on the first show when the value equals the member's initial value.
  if (flag == value) return;
  // The flag has to be written before the notice goes out, because colours made by flagColor read
  // it through their pointer; the other way round they would be worked out from the old value.
  flag = value;
  core::theme::notifyThemeChanged(repaint);
  repaint->update();
}

void setButtonText(QPushButton* button, const QString& label) {
  // The button holds the escaped text, so the comparison uses the escaped form too. Comparing the
  // raw label would report a difference on each call for a label that escaping alters.
  const QString text = core::widgets::escapeMnemonics(label);
  if (button->text() != text) button->setText(text);
}

// An icon, a caption and a value in monospace.
struct DetailRow final {
  // The row belongs to the parent widget passed to the constructor and the two labels to the row.
  // This struct only points at them and deletes nothing, so it must not be used after that parent
  // is gone.
  QWidget* row = nullptr;
  QLabel* name = nullptr;
  QLabel* value = nullptr;

  DetailRow(const QString& icon, QWidget* parent) {
    row = new QWidget(parent);
    row->setObjectName(QStringLiteral("environment_software_detail"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::md);
    line->addWidget(iconLabel(icon, 16, mutedTextColor(), row));
    name = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor()}, row);
    // Captions narrower than 40 pixels still take 40, so the values of rows stacked on a card
    // start at the same place.
    name->setMinimumWidth(40);
    line->addWidget(name);
    value = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true, .wrap = true, .selectable = true},
                        row);
    // The value takes the width left over by the icon and caption, and a long path wraps inside
    // it.
    line->addWidget(value, 1);
  }
  void show(const QString& caption, const QString& text) const {
    core::widgets::setPlainText(name, caption);
    core::widgets::setPlainText(value, text);
  }
};

// A capability of the set-up guide, keyed by its icon.
class CapabilityChip final : public QWidget {
 public:
  // The icon is settled here and show never changes it. That fits the guide's use of the icon as
  // the key: another icon means another chip.
  CapabilityChip(const QString& icon, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // One colour function serves the fill at 10 percent, the border at 28 percent, the icon and
    // the label, so flipping ready_ recolours the chip as a whole.
    const ThemeColor color = flagColor(&ready_, &StatusVisualTheme::success, &StatusVisualTheme::warning);
    box_ = new EnvBox(withOpacity(color, 0.10), withOpacity(color, 0.28), 14, this);
    box_->setObjectName(QStringLiteral("environment_software_capability"));
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(Spacing::sm);
    row->addWidget(iconLabel(icon, 14, color, box_));
    label_ = styledLabel({}, {.role = TextRole::labelMedium, .color = color, .weight = 600}, box_);
    row->addWidget(label_);
  }
  void show(const CapabilityGroup& group) {
    // Stored as a dynamic property on the named box, so the state can be read from the widget
    // without working it out from colours.
    box_->setProperty("ready", group.ready);
    setFlag(ready_, group.ready, this);
    core::widgets::setPlainText(label_, group.label);
  }

 private:
  // Starts as false, which is the warning colour, until show receives a group that is ready.
  bool ready_ = false;
  EnvBox* box_ = nullptr;
  QLabel* label_ = nullptr;
};

// A line of the to-do list.
class ActionRow final : public QWidget {
 public:
  explicit ActionRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::md);
    icon_ = iconLabel(QStringLiteral("download"), 17, statusColor(&StatusVisualTheme::warning), this);
    row->addWidget(icon_);
    text_ = styledLabel({}, {.role = TextRole::bodyMedium, .wrap = true}, this);
    text_->setObjectName(QStringLiteral("environment_software_action"));
    row->addWidget(text_, 1);
  }
  void show(const SoftwareItem& item, const EnvironmentTexts& t) {
    // A component that needs action although it is detected gets the upgrade icon; one that is not
    // there gets the download icon.
    setIconName(icon_, item.detected ? QStringLiteral("upgrade") : QStringLiteral("download"));
    core::widgets::setPlainText(text_, softwareActionText(item, t));
  }

 private:
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
};

// A component by its name, as its card is named for automation.
QString itemKey(const SoftwareItem& item) { return item.name; }

// The set-up guide: its tone, capability chips and, while something needs action, the to-do
// list with copy, install-all and detect-again.
class SetupGuideView final : public QWidget {
 public:
  // Builds the widgets once with empty texts. The wording, visibility and data for the buttons
  // come from show, which can run again without rebuilding anything.
  SetupGuideView(SoftwareRepair repair, std::function<void()> refresh) : repair_(std::move(repair)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // issues_ selects the warning side, so here true is the bad state, unlike ready_ in the chip.
    // The icon and the card border follow the same flag.
    const ThemeColor tone = flagColor(&issues_, &StatusVisualTheme::warning, &StatusVisualTheme::success);
    auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                            flagColor(&issues_, &StatusVisualTheme::warningBorder, &StatusVisualTheme::successBorder), 12, this);
    card->setObjectName(QStringLiteral("environment_software_guide"));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::lg);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::lg);
    icon_ = iconLabel(QStringLiteral("verified"), 24, tone, card);
    head->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = styledLabel({}, {.role = TextRole::titleSmall, .weight = 700}, card);
    title_->setObjectName(QStringLiteral("environment_software_guide_title"));
    texts->addWidget(title_);
    summary_ = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .wrap = true}, card);
    texts->addWidget(summary_);
    head->addLayout(texts, 1);
    column->addLayout(head);

    auto* chips = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    // The row list needs its layout at construction, and that layout exists only now; the optional
    // holds the place until then. show dereferences it unchecked, so this has to happen in the
    // constructor.
    chips_.emplace(wrap);
    column->addWidget(chips);

    // The list box and the three buttons share this container, so a single visibility switch in
    // show removes them together and leaves the heading and chips in place.
    todo_ = new QWidget(card);
    auto* todo = new QVBoxLayout(todo_);
    todo->setContentsMargins(Insets::none);
    todo->setSpacing(Spacing::lg);
    auto* box = new EnvBox(withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, 0.45),
                           ThemeColor(), 8, todo_);
    box->setObjectName(QStringLiteral("environment_software_actions"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    list->setSpacing(Spacing::sm);
    todoTitle_ = styledLabel({}, {.role = TextRole::bodyMedium, .weight = 700}, box);
    list->addWidget(todoTitle_);
    actions_.emplace(list);
    todo->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::lg);
    copy_ = iconTextButton(QStringLiteral("content_copy"), {}, "outlined", todo_);
    copy_->setObjectName(QStringLiteral("environment_software_copy_guide"));
    // The lambda holds only this and reads guides_ and copied_ when clicked, so the button copies
    // the texts of the latest show. Capturing the strings themselves would freeze them at their
    // empty values from construction.
    QObject::connect(copy_, &QPushButton::clicked, copy_, [this] { copyWithFeedback(copy_, guides_, copied_); });
    buttons->addWidget(copy_, 1);
    installAll_ = iconTextButton(QStringLiteral("auto_fix_high"), {}, "filled", todo_);
    installAll_->setObjectName(QStringLiteral("environment_software_install_all"));
    QObject::connect(installAll_, &QPushButton::clicked, installAll_, [this] {
      // ids_ is read at the time of the click, and the button is handed over as the widget the
      // repair starts from. An empty repair function makes the click do nothing.
      if (repair_) repair_(installAll_, ids_);
    });
    buttons->addWidget(installAll_, 1);
    todo->addLayout(buttons);
    again_ = iconTextButton(QStringLiteral("refresh"), {}, "outlined", todo_);
    again_->setObjectName(QStringLiteral("environment_software_detect_again"));
    // refresh is moved into the handler as its last use in the constructor; an empty function is
    // tolerated, as with repair_.
    QObject::connect(again_, &QPushButton::clicked, again_, [refresh = std::move(refresh)] {
      if (refresh) refresh();
    });
    todo->addWidget(again_);
    column->addWidget(todo_);
  }

  void show(const SoftwareInfo& info, const EnvironmentTexts& t) {
    // The tone, icon, title and summary follow this flag, while the to-do block follows the list
    // of components that need action. The two are asked for separately, so a change to one rule
    // does not move the other.
    const bool issues = info.hasSoftwareIssues();
    setFlag(issues_, issues, this);
    setIconName(icon_, issues ? QStringLiteral("construction") : QStringLiteral("verified"));
    core::widgets::setPlainText(title_, issues ? environmentText(t, "environment.software.guide_title", "环境准备向导")
                                               : environmentText(t, "environment.software.guide_ready_title", "环境已就绪"));
    core::widgets::setPlainText(
        summary_, issues ? environmentText(t, "environment.software.guide_issues",
                                           "部分工具依赖缺失或版本偏低，MCP 工具自动安装、文档转换和图表渲染可能受影响。")
                         : environmentText(t, "environment.software.guide_ready",
                                           "关键软件依赖已满足，MCP 工具安装和文档处理能力可以正常使用。"));
    // Groups are matched to chips by icon. The icon goes in at creation, and the label and ready
    // state are written by show.
    chips_->sync(softwareCapabilityGroups(info, t), [](const CapabilityGroup& g) { return g.icon; },
                 [](const CapabilityGroup& g) { return new CapabilityChip(g.icon, nullptr); },
                 [](CapabilityChip& chip, const CapabilityGroup& g) { chip.show(g); });
    const auto todo = info.actionRequiredSoftware();
    // An empty list hides the copy, install-all and detect-again buttons along with the box,
    // leaving the page header as the place to refresh from.
    todo_->setVisible(!todo.isEmpty());
    core::widgets::setPlainText(todoTitle_, environmentText(t, "environment.software.todo", "需要处理"));
    // The update function holds t by reference, so it may be used only while this call is running
    // and must not be stored.
    actions_->sync(todo, itemKey, [](const SoftwareItem&) { return new ActionRow(nullptr); },
                   [&t](ActionRow& row, const SoftwareItem& item) { row.show(item, t); });
    setButtonText(copy_, environmentText(t, "environment.software.copy_all_guides", "复制全部指引"));
    setButtonText(installAll_, environmentText(t, "environment.software.auto_install", "一键安装/修复"));
    setButtonText(again_, environmentText(t, "environment.retry", "重新检测"));
    // Worked out here and kept for the click handler, because neither info nor t is available to
    // the handler later.
    guides_ = allInstallGuidesText(info, t);
    copied_ = environmentText(t, "environment.software.guide_copied", "安装指引已复制到剪贴板");
    // show runs again for new data, so the list is emptied first; otherwise ids from an earlier
    // state would pile up and be repaired again.
    ids_.clear();
    for (const auto& item : todo) {
      // A component without an id is still listed as to-do but cannot be handed to the repair.
      // With three listed and one lacking an id, install-all passes two.
      if (!item.componentId.isEmpty()) ids_ << item.componentId;
    }
  }

 private:
  SoftwareRepair repair_;
  bool issues_ = false;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
  std::optional<core::widgets::KeyedRowList<CapabilityChip>> chips_;
  QWidget* todo_ = nullptr;
  QLabel* todoTitle_ = nullptr;
  std::optional<core::widgets::KeyedRowList<ActionRow>> actions_;
  QPushButton* copy_ = nullptr;
  QPushButton* installAll_ = nullptr;
  QPushButton* again_ = nullptr;
  QString guides_;
  QString copied_;
  // Component ids for install-all, in the order of the to-do list.
  QStringList ids_;
};

// The supply-chain block of a component, shown when it names a licence or a distribution policy.
class ManifestView final : public QWidget {
 public:
  explicit ManifestView(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* box = new EnvBox(withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, 0.40),
                           ThemeColor(), 8, this);
    box->setObjectName(QStringLiteral("environment_software_manifest"));
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::xs);
    title_ = styledLabel({}, {.role = TextRole::labelLarge, .weight = 700}, box);
    column->addWidget(title_);
    // The entries get a layout of their own inside the column. Rows can come and go there without
    // moving the title above or the runtime, policy and source lines below.
    entries_ = new QVBoxLayout;
    entries_->setContentsMargins(Insets::none);
    entries_->setSpacing(Spacing::xs);
    column->addLayout(entries_);
    rows_.emplace(entries_);
    runtime_ = styledLabel({}, {.role = TextRole::bodySmall, .color = flagColor(&verified_, &StatusVisualTheme::success,
                                                                                &StatusVisualTheme::warning)},
                           box);
    runtime_->setObjectName(QStringLiteral("environment_software_runtime"));
    column->addWidget(runtime_);
    policy_ = styledLabel({}, small(), box);
    column->addWidget(policy_);
    sources_ = styledLabel({}, small(), box);
    column->addWidget(sources_);
  }

  // Fills in the labels even when the block ends up hidden, so nothing stale is left when a later
  // item makes it visible again.
  void show(const SoftwareItem& item, const EnvironmentTexts& t) {
    const auto entries = softwareManifestEntries(item, t);
    // Only the licence expression and the distribution policy decide this. An item that has
    // package sources but neither of those shows no block, and so no sources either.
    setVisible(!item.licenseExpression.isEmpty() || !item.distributionPolicy.isEmpty());
    core::widgets::setPlainText(title_, environmentText(t, "environment.software.manifest", "供应链清单"));
    // The caption of an entry is its key, so a changed value updates the label already there,
    // while a changed caption counts as a different row.
    rows_->sync(entries, [](const std::pair<QString, QString>& e) { return e.first; },
                [](const std::pair<QString, QString>&) { return styledLabel({}, small()); },
                [](QLabel& label, const std::pair<QString, QString>& e) {
                  core::widgets::setPlainText(&label, e.first + QStringLiteral(": ") + e.second);
                });
    // The runtime line is shown for executables and runtime libraries only; for another kind the
    // verified flag is still stored but not displayed.
    const bool runs = item.kind == SoftwareComponentKind::executable || item.kind == SoftwareComponentKind::runtimeLibrary;
    runtime_->setVisible(runs);
    // Only the runtime label takes its colour from verified_, so the notice goes to that label and
    // not to the whole block.
    setFlag(verified_, item.runtimeDependenciesVerified, runtime_);
    core::widgets::setPlainText(runtime_, item.runtimeDependenciesVerified
                                              ? environmentText(t, "environment.software.runtime_verified", "运行依赖: 已通过版本命令验证")
                                              : environmentText(t, "environment.software.runtime_unverified",
                                                                "运行依赖: 未验证或命令无法启动"));
    policy_->setVisible(!item.distributionPolicy.isEmpty());
    core::widgets::setPlainText(policy_, item.distributionPolicy);
    QStringList sources;
    for (const auto& source : item.packageSources) {
      // A source with an address reads "name (address)" and one without reads as the bare name.
      // Joined below, A without an address and B with address u give "A -> B (u)", in the order
      // the item lists them.
      sources << (source.url.isEmpty() ? source.name : source.name + QStringLiteral(" (") + source.url + QLatin1Char(')'));
    }
    sources_->setVisible(!sources.isEmpty());
    core::widgets::setPlainText(sources_, environmentText(t, "environment.software.sources", "候选源: {sources}",
                                                          {{QStringLiteral("sources"), sources.join(QStringLiteral(" -> "))}}));
  }

 private:
  // The common style of the entry rows, the policy and the sources; wrapping and selection are on
  // because these lines can be long and worth copying.
  static LabelStyle small() { return {.role = TextRole::bodySmall, .wrap = true, .selectable = true}; }

  // Starts as true, so a first item that is not verified flips it and triggers the recolouring,
  // and one that is verified needs none.
  bool verified_ = true;
  QLabel* title_ = nullptr;
  QVBoxLayout* entries_ = nullptr;
  std::optional<core::widgets::KeyedRowList<QLabel>> rows_;
  QLabel* runtime_ = nullptr;
  QLabel* policy_ = nullptr;
  QLabel* sources_ = nullptr;
};

// One component's card, kept while the component is listed; its buttons act on what it shows now.
class SoftwareCardView final : public QWidget {
 public:
  // The name is used only for the card's object name. Cards are keyed by the component name, so a
  // renamed component gets a new card and this name never has to be updated.
  SoftwareCardView(const QString& name, SoftwareRepair repair) : repair_(std::move(repair)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // detected_ drives both the border and the head icon, but their missing state differs: the
    // border turns to the warning tone and the icon to the error tone.
    auto* card = new EnvBox(cardFill(), flagColor(&detected_, &StatusVisualTheme::successBorder, &StatusVisualTheme::warningBorder), 12,
                            this);
    card->setObjectName(core::debug::MCPDebugKeys::environmentSoftwareItem(name));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    column->setSpacing(Spacing::md);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::mdPlus);
    icon_ = iconLabel(QStringLiteral("check_circle"), 20, flagColor(&detected_, &StatusVisualTheme::success, &StatusVisualTheme::error),
                      card);
    head->addWidget(icon_);
    title_ = styledLabel({}, {.role = TextRole::titleSmall, .weight = 700, .wrap = true}, card);
    head->addWidget(title_, 1);
    // The badge has a flag of its own, because a detected component may still be outdated and the
    // badge must then warn while the icon stays green.
    badge_ = badgeLabel({}, flagColor(&good_, &StatusVisualTheme::success, &StatusVisualTheme::warning), 0.12, card);
    badge_->setObjectName(QStringLiteral("environment_software_status"));
    head->addWidget(badge_, 0, Qt::AlignTop);
    column->addLayout(head);
    // DetailRow has no default constructor and needs the card as its parent, so both rows are
    // created here inside their optionals.
    version_.emplace(QStringLiteral("code"), card);
    column->addWidget(version_->row);
    path_.emplace(QStringLiteral("folder_open"), card);
    column->addWidget(path_->row);
    outdated_ = new QWidget(card);
    auto* row = new QHBoxLayout(outdated_);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::md);
    const ThemeColor warning = statusColor(&StatusVisualTheme::warning);
    row->addWidget(iconLabel(QStringLiteral("warning"), 16, warning, outdated_));
    outdatedText_ = styledLabel({}, {.role = TextRole::bodySmall, .color = warning, .wrap = true}, outdated_);
    row->addWidget(outdatedText_, 1);
    column->addWidget(outdated_);
    manifest_ = new ManifestView(card);
    column->addWidget(manifest_);
    repairButton_ = iconTextButton(QStringLiteral("build"), {}, "tonal", card);
    repairButton_->setObjectName(QStringLiteral("environment_software_repair"));
    QObject::connect(repairButton_, &QPushButton::clicked, repairButton_, [this] {
      // Sends a list holding just this component's id, taken from the member at the time of the
      // click. The same repair function serves install-all with several ids.
      if (repair_) repair_(repairButton_, {componentId_});
    });
    column->addWidget(repairButton_);
    // Creates install_, so it has to run before the next line adds that widget to the column.
    buildInstallMethod(card);
    column->addWidget(install_);
  }

  // Rewrites the whole card from the item. Parts that do not apply are hidden but still given
  // their texts, so no part depends on what the card showed before.
  void show(const SoftwareItem& item, const QString& hostOs, const EnvironmentTexts& t) {
    componentId_ = item.componentId;
    // The notice goes to the whole card view because both the border and the head icon depend on
    // this flag.
    setFlag(detected_, item.detected, this);
    // True only for a component that is present and recent enough. Present but outdated gives
    // detected_ true and good_ false: a success icon beside a warning badge.
    setFlag(good_, item.detected && !item.versionOutdated, badge_);
    setIconName(icon_, item.detected ? QStringLiteral("check_circle") : QStringLiteral("error"));
    const core::i18n::I18nArgs name{{QStringLiteral("name"), item.name}};
    core::widgets::setPlainText(title_, item.detected ? environmentText(t, "environment.software.item_installed", "{name} 已安装", name)
                                                      : environmentText(t, "environment.software.item_missing", "{name} 未安装", name));
    core::widgets::setPlainText(badge_, softwareStatusLabel(item, t));
    version_->row->setVisible(item.detected);
    version_->show(environmentText(t, "environment.software.version", "版本"),
                   item.version.isEmpty() ? environmentText(t, "environment.unknown", "未知") : item.version);
    path_->row->setVisible(item.detected);
    path_->show(environmentText(t, "environment.software.path", "路径"),
                item.execPath.isEmpty() ? environmentText(t, "environment.software.system_path", "系统 PATH") : item.execPath);
    // Both conditions are needed: a missing component is reported by the title and icon, and a
    // version warning would make no sense for it.
    outdated_->setVisible(item.detected && item.versionOutdated);
    core::widgets::setPlainText(outdatedText_, environmentText(t, "environment.software.outdated", "版本过低，推荐 ≥ {version}",
                                                               {{QStringLiteral("version"), item.minRecommendedVersion}}));
    manifest_->show(item, t);
    // Without a component id there is nothing to pass to the repair, so the button is hidden even
    // when action is needed.
    repairButton_->setVisible(item.needsAction() && !item.componentId.isEmpty());
    setButtonText(repairButton_, softwareRepairLabel(item, t));
    // Manual instructions are for missing components only. An outdated one shows the version
    // warning and, if it has an id, the repair button.
    install_->setVisible(!item.detected);
    core::widgets::setPlainText(installTitle_, environmentText(t, "environment.software.install_method", "安装方法"));
    // The host system chooses which instructions are used. The same string is displayed and kept
    // for the copy button, so what is copied matches what is seen.
    guide_ = item.installGuideForPlatform(hostOs);
    guideText_->setText(guide_);
    setButtonText(copy_, environmentText(t, "environment.software.copy_install_guide", "复制安装指引"));
    guideCopied_ = environmentText(t, "environment.software.guide_copied", "安装指引已复制到剪贴板");
    url_ = item.installUrl;
    // Without an address the button would have nothing to copy, so it is hidden; the instructions
    // and their copy button stay.
    link_->setVisible(!url_.isEmpty());
    setButtonText(link_, environmentText(t, "environment.software.copy_download_link", "复制下载链接"));
    linkCopied_ = environmentText(t, "environment.software.download_link_copied", "下载链接已复制到剪贴板");
  }

 private:
  // Builds the block for a missing component and leaves it in install_ for the caller to place.
  // The title, guide text and button labels stay empty until show.
  void buildInstallMethod(QWidget* parent) {
    install_ = new QWidget(parent);
    auto* column = new QVBoxLayout(install_);
    column->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
    column->setSpacing(Spacing::md);
    installTitle_ = styledLabel({}, {.role = TextRole::labelLarge, .weight = 700}, install_);
    column->addWidget(installTitle_);
    auto* box = new EnvBox(withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, 0.5),
                           ThemeColor(), 8, install_);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    guideText_ = styledOutsideLabel({.role = TextRole::bodySmall, .monospace = true, .wrap = true, .selectable = true}, box);
    guideText_->setObjectName(QStringLiteral("environment_software_guide_text"));
    boxLayout->addWidget(guideText_);
    column->addWidget(box);
    copy_ = iconTextButton(QStringLiteral("content_copy"), {}, "outlined", install_);
    copy_->setObjectName(QStringLiteral("environment_software_copy_install_guide"));
    // As with the repair button, the text and its confirmation are looked up in the members on
    // each click, so one connection made here is enough for the life of the card.
    QObject::connect(copy_, &QPushButton::clicked, copy_, [this] { copyWithFeedback(copy_, guide_, guideCopied_); });
    column->addWidget(copy_);
    link_ = iconTextButton(QStringLiteral("open_in_new"), {}, "outlined", install_);
    link_->setObjectName(QStringLiteral("environment_software_copy_download_link"));
    // The click copies the address with a confirmation, just as the guide button does; despite the
    // icon it opens no page.
    QObject::connect(link_, &QPushButton::clicked, link_, [this] { copyWithFeedback(link_, url_, linkCopied_); });
    column->addWidget(link_);
  }

  SoftwareRepair repair_;
  QString componentId_;
  // Read through pointers by the colours of the border and icon, and good_ likewise by the badge.
  // Both start as true, so a healthy component needs no recolouring on its first show.
  bool detected_ = true;
  bool good_ = true;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* badge_ = nullptr;
  std::optional<DetailRow> version_;
  std::optional<DetailRow> path_;
  QWidget* outdated_ = nullptr;
  QLabel* outdatedText_ = nullptr;
  ManifestView* manifest_ = nullptr;
  QPushButton* repairButton_ = nullptr;
  QWidget* install_ = nullptr;
  QLabel* installTitle_ = nullptr;
  core::widgets::OutsideTextLabel* guideText_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* link_ = nullptr;
  // The text to copy and its confirmation, for each of the two copy buttons, as set by the latest
  // show.
  QString guide_;
  QString guideCopied_;
  QString url_;
  QString linkCopied_;
};

// A line of the overview, keyed by the component.
class OverviewRow final : public QWidget {
 public:
  explicit OverviewRow(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::md);
    icon_ = iconLabel(QStringLiteral("check_circle"), 18, flagColor(&detected_, &StatusVisualTheme::success, &StatusVisualTheme::error),
                      this);
    line->addWidget(icon_);
    name_ = styledLabel({}, {.role = TextRole::bodyMedium}, this);
    line->addWidget(name_);
    version_ = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, this);
    line->addWidget(version_);
    // The stretch takes up the spare width, keeping the version next to the name instead of at the
    // far edge.
    line->addStretch(1);
  }
  void show(const SoftwareItem& item) {
    // Only the icon is coloured by the flag, so the notice goes to it alone.
    setFlag(detected_, item.detected, icon_);
    setIconName(icon_, item.detected ? QStringLiteral("check_circle") : QStringLiteral("cancel"));
    core::widgets::setPlainText(name_, item.name);
    // An undetected component, or one without a known version, shows just its icon and name. The
    // card says "unknown" in the second case; this line stays short.
    version_->setVisible(item.detected && !item.version.isEmpty());
    core::widgets::setPlainText(version_, item.version);
  }

 private:
  bool detected_ = true;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* version_ = nullptr;
};

// The message in place of the content while the environment is not ready.
class NotReadyView final : public QWidget {
 public:
  NotReadyView() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* card = new EnvBox(cardFill(), dividerColor(0.35), 12, this);
    card->setObjectName(QStringLiteral("environment_software_message"));
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Insets::all(Spacing::xl));
    row->setSpacing(Spacing::lg);
    icon_ = iconLabel(QStringLiteral("info"), 22, primaryColor(), card);
    row->addWidget(icon_, 0, Qt::AlignTop);
    message_ = styledOutsideLabel({.role = TextRole::bodyMedium, .wrap = true}, card);
    row->addWidget(message_, 1);
  }
  void show(const SoftwareInfo& info) {
    // Needing a login is singled out with a lock; the other states that are not ready share the
    // info icon. The wording comes from the state's own message.
    const bool locked = info.state == SoftwareEnvironmentState::loginRequired;
    setIconName(icon_, locked ? QStringLiteral("lock") : QStringLiteral("info"));
    // The object name changes with the state, so a lookup by name finds either the lock or the
    // info icon, never both on this view.
    icon_->setObjectName(locked ? QStringLiteral("environment_software_lock") : QStringLiteral("environment_software_info"));
    message_->setText(info.message);
  }

 private:
  QLabel* icon_ = nullptr;
  core::widgets::OutsideTextLabel* message_ = nullptr;
};

}  // namespace

SoftwareEnvPage::SoftwareEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_software_page", parent) {}

// Pointers to the widgets that the build step of showArea creates and its update step fills. The
// widgets belong to the widget tree; this struct owns only the repair function and the row lists.
struct SoftwareEnvPage::Parts final {
  SoftwareRepair repair;
  QWidget* header = nullptr;
  NotReadyView* notReady = nullptr;
  QWidget* ready = nullptr;
  SetupGuideView* guide = nullptr;
  std::optional<core::widgets::KeyedRowList<SoftwareCardView>> cards;
  EnvCard* overview = nullptr;
  std::optional<core::widgets::KeyedRowList<OverviewRow>> overviewRows;
};

// Defined here, after Parts, because a std::unique_ptr can destroy its object only where the full
// type is known.
SoftwareEnvPage::~SoftwareEnvPage() = default;

// Watches the software state and hands showState two callbacks. The first builds the widgets and
// fills parts_; the second writes a SoftwareInfo into them and so relies on the first having run.
void SoftwareEnvPage::showArea(const EnvironmentTexts& t) {
  const auto value = watch(softwareEnvProvider);
  showState(
      value, softwareEnvProvider, t,
      [this, &t](auto refresh) {
        // Binds refresh to the repair, so the guide and the cards need to supply only the origin
        // widget and the ids.
        const SoftwareRepair repair = [refresh](QWidget* origin, QStringList ids) {
          (void)runSoftwareRepair(origin, std::move(ids), refresh);
        };
        // A fresh Parts replaces the former one before any widget is made, so pointers from an
        // earlier build are not mixed with new ones.
        parts_ = std::make_unique<Parts>();
        // Kept because cards are created later, in the update callback, where the refresh function
        // is no longer at hand.
        parts_->repair = repair;
        auto* column = new EnvPageColumn;
        parts_->header = pageHeader(
            {.icon = QStringLiteral("description"), .refreshKey = QStringLiteral("environment_software_refresh"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->notReady = new NotReadyView;
        column->add(parts_->notReady);
        // Holds the guide, the cards and the overview, so the page can swap all of them for the
        // message with one visibility change.
        parts_->ready = new QWidget;
        auto* ready = new QVBoxLayout(parts_->ready);
        ready->setContentsMargins(Insets::none);
        ready->setSpacing(Spacing::xl);
        parts_->guide = new SetupGuideView(repair, refresh);
        ready->addWidget(parts_->guide);
        // The list is tied to the layout when only the guide is in it; the overview card is added
        // afterwards, giving the order guide, cards, overview.
        parts_->cards.emplace(ready);
        parts_->overview = new EnvCard(environmentText(t, "environment.software.overview", "检测概览"));
        parts_->overview->setObjectName(QStringLiteral("environment_software_overview"));
        ready->addWidget(parts_->overview);
        parts_->overviewRows.emplace(parts_->overview->body());
        column->add(parts_->ready);
        return column->wrap();
      },
      [this, &t](const SoftwareInfo& info) {
        const bool ready = info.state == SoftwareEnvironmentState::ready;
        // The header is updated in place. When ready, its subtitle is the count, so 5 found out of
        // 8 fills the placeholders as 5/8; otherwise it is the state's message. Refresh is
        // disabled only while a login is required.
        updatePageHeader(parts_->header,
                         {.icon = QStringLiteral("description"),
                          .title = environmentText(t, "environment.software.page_title", "软件环境"),
                          .subtitle = ready ? environmentText(t, "environment.software.detected_count", "{detected}/{total} 已安装",
                                                              {{QStringLiteral("detected"), info.detectedCount},
                                                               {QStringLiteral("total"), info.totalCount}})
                                            : info.message,
                          .refreshTooltip = environmentText(t, "environment.refresh", "Refresh"),
                          .refreshKey = QStringLiteral("environment_software_refresh"),
                          .refreshEnabled = info.state != SoftwareEnvironmentState::loginRequired});
        // Exactly one of the two blocks is visible, since both are set from the same flag.
        parts_->notReady->setVisible(!ready);
        parts_->ready->setVisible(ready);
        // The guide and cards are left as they were, hidden, and are brought up to date the next
        // time the state is ready.
        if (!ready) {
          parts_->notReady->show(info);
          return;
        }
        parts_->guide->show(info, t);
        // A component that is still listed keeps its card and only has it filled again; a new name
        // gets a card with the stored repair function. The host system comes from info, as the
        // item does not carry it.
        parts_->cards->sync(info.items, itemKey, [this](const SoftwareItem& item) {
                              return new SoftwareCardView(item.name, parts_->repair);
                            },
                            [&info, &t](SoftwareCardView& card, const SoftwareItem& item) { card.show(item, info.os, t); });
        // The title was first set at build time; setting it again here lets it follow changed
        // texts without a rebuild.
        parts_->overview->setTitle(environmentText(t, "environment.software.overview", "检测概览"));
        // Uses the same items and key as the cards, so the overview lists the same components
        // under the same names.
        parts_->overviewRows->sync(info.items, itemKey, [](const SoftwareItem&) { return new OverviewRow(nullptr); },
                                   [](OverviewRow& row, const SoftwareItem& item) { row.show(item); });
      },
      2);
}

}  // namespace features::environment

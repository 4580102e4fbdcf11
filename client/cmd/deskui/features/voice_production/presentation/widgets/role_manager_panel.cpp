/*
 * Draws one of three pages in a scroll area, the loading rows, the load error or the role cards
 * with their figures, and runs the actions on a role. buildBody() makes the widgets once;
 * updateView() picks the page and feeds the cards from the watched role list and store. Card
 * buttons call back into the panel, where pickVoice() and confirmDelete() run as coroutines: they
 * await a dialog, then a request, and invalidate the list so that updateView() shows the outcome.
 * After each wait they check that the panel still exists.
 */
#include "features/voice_production/presentation/widgets/role_manager_panel.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/voice_production/presentation/providers/role_list_store.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

// The number is created before its label, and showRoleFigure() relies on that order. The names
// derive from one base, so "voice_role_lines" also gives "voice_role_lines_label".
QWidget* roleFigure(QWidget* parent, const QString& name) {
  auto* figure = new QWidget(parent);
  auto* row = new QHBoxLayout(figure);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xs);
  auto* number = vpTight(vpText(figure, QString(), core::theme::TextRole::titleMedium, VpTone::onSurface));
  number->setObjectName(name);
  row->addWidget(number, 0, Qt::AlignVCenter);
  auto* label = vpTight(vpText(figure, QString(), core::theme::TextRole::bodySmall, VpTone::textSecondary));
  label->setObjectName(name + QStringLiteral("_label"));
  row->addWidget(label, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // A figure may shrink but not grow past its content, so spare width in the bar goes to the
  // stretch after the figures.
  figure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  return figure;
}

// Finds the texts by position, number first and label second; another elided text put before them
// in roleFigure() would shift both.
void showRoleFigure(QWidget* figure, int number, const QString& label) {
  const auto texts = figure->findChildren<core::widgets::ElidedText*>();
  setVpTightText(texts.value(0), QString::number(number));
  setVpTightText(texts.value(1), label);
}

QWidget* roleChip(QWidget* parent, const QString& icon) {
  auto* chip = new QWidget(parent);
  chip->setObjectName(QStringLiteral("voice_role_chip"));
  styleVpCard(chip, VpTone::surfaceHighest, std::nullopt, 0, 8);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(Spacing::xs);
  row->addWidget(vpIcon(chip, icon, 14, VpTone::textSecondary));
  row->addWidget(vpTight(vpText(chip, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary)));
  return chip;
}

// A hidden chip keeps its old text, which does no harm because the chip is shown again only
// together with a new one. The unnamed search works as long as roleChip() makes a single elided
// text.
void showRoleChip(QWidget* chip, const QString& text) {
  chip->setVisible(!text.isEmpty());
  if (!text.isEmpty()) setVpTightText(chip->findChild<core::widgets::ElidedText*>(), text);
}

}  // namespace

// One role: its avatar, name and lines, the profile's chips, its voice and its buttons, shown anew
// in place.
class RoleCard final : public QFrame {
 public:
  // Builds the empty widgets only; texts, tones and tips come from show(). The card has no parent
  // yet, and it holds the panel through a guarded pointer, so a click does nothing once the panel
  // is gone.
  RoleCard(RoleManagerPanel* panel, const QString& name) : QFrame(nullptr) {
    QPointer<RoleManagerPanel> self(panel);
    setObjectName(QStringLiteral("voice_role_card"));
    styleVpCard(this, VpTone::surfaceLow);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus);
    column->setSpacing(Spacing::md);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::mdPlus);
    avatar_ = vpPill(this, QString(), VpTone::onPrimaryContainer, VpTone::primaryContainer, 18);
    avatar_->setFixedSize(36, 36);
    core::widgets::markAccessibleContent(avatar_);
    avatar_->setAlignment(Qt::AlignCenter);
    head->addWidget(avatar_);
    auto* names = new QVBoxLayout;
    names->setSpacing(Spacing::none);
    name_ = vpText(this, QString(), core::theme::TextRole::titleSmall);
    names->addWidget(name_);
    lines_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    names->addWidget(lines_);
    head->addLayout(names, 1);
    edit_ = vpIconButton(this, QStringLiteral("voice_role_edit_profile"), QStringLiteral("badge"), QString());
    connect(edit_, &QToolButton::clicked, this, [this, self] {
      // role_ is read at the time of the click, not captured when the card is built, so a card
      // refreshed in place acts on the role it shows now.
      if (self) showRoleProfileSheet(self, self->projectId(), role_);
    });
    head->addWidget(edit_);
    remove_ = vpIconButton(this, QStringLiteral("voice_role_delete"), QStringLiteral("delete_outline"), QString(), VpTone::error, 18);
    connect(remove_, &QToolButton::clicked, this, [this, self] {
      if (self) (void)self->confirmDelete(role_);
    });
    head->addWidget(remove_);
    column->addLayout(head);
    divider_ = core::widgets::hairline(this, QStringLiteral("vp_divider"));
    column->addWidget(divider_);
    chips_ = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(chips_, 8, 6);
    wrap->setContentsMargins(Insets::none);
    description_ = roleChip(chips_, QStringLiteral("person"));
    accent_ = roleChip(chips_, QStringLiteral("record_voice_over"));
    instruct_ = roleChip(chips_, QStringLiteral("tune"));
    for (auto* chip : {description_, accent_, instruct_}) wrap->addWidget(chip);
    column->addWidget(chips_);
    auto* voice = new QHBoxLayout;
    voice->setSpacing(Spacing::sm);
    mic_ = vpIcon(this, QStringLiteral("mic"), 16, VpTone::textMuted);
    voice->addWidget(mic_, 0, Qt::AlignVCenter);
    voice_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    voice_->setObjectName(QStringLiteral("voice_role_voice"));
    voice->addWidget(voice_, 1, Qt::AlignVCenter);
    bind_ = core::widgets::themedPushButton(this, QStringLiteral("voice_role_bind"), QString(),
                                            QStringLiteral("swap_horiz"), "text");
    connect(bind_, &QPushButton::clicked, this, [this, self] {
      if (self) (void)self->pickVoice(role_);
    });
    voice->addWidget(bind_, 0, Qt::AlignVCenter);
    column->addLayout(voice);
    // Only the name is known until the first show() brings the full role.
    role_.role = name;
  }

  // Every sync, and after a change of language.
  void show(const RoleInfo& role) {
    role_ = role;
    const QString label = vpRoleLabel(this, role.role);
    // The avatar takes the first character of the displayed label, not of the stored name; a role
    // without a name gets "?".
    setVpPill(avatar_, role.role.isEmpty() ? QStringLiteral("?") : label.left(1), VpTone::onPrimaryContainer, VpTone::primaryContainer);
    name_->setText(label);
    lines_->setText(QString::number(role.lineCount) + vpTr(this, "novel.lines_count_suffix", " 行台词"));
    // The tint tells at a glance whether a profile exists, even while the chips below are hidden.
    setVpIcon(edit_, QStringLiteral("badge"), role.hasProfile() ? VpTone::primary : VpTone::onSurfaceVariant);
    core::widgets::setTipAndName(edit_, vpTr(this, "novel.edit_role_profile", "编辑角色简介"));
    core::widgets::setTipAndName(remove_, vpTr(this, "novel.delete_role", "删除角色"));
    // The divider and the chip area go together with the profile; inside the area each chip still
    // hides on its own when its field is empty.
    divider_->setVisible(role.hasProfile());
    chips_->setVisible(role.hasProfile());
    showRoleChip(description_, role.description.isEmpty() ? QString() : cutText(role.description, 30));
    showRoleChip(accent_, role.accent.isEmpty() ? QString() : cutText(role.accent, 20));
    showRoleChip(instruct_, role.ttsInstruct.isEmpty() ? QString() : cutText(role.ttsInstruct, 30));
    // An empty voice id means that no voice is bound. The tone, the text and the button's wording
    // all follow this one flag, and a bound voice is shown by its id.
    const bool bound = !role.voiceId.isEmpty();
    setVpIconLabel(mic_, QStringLiteral("mic"), bound ? VpTone::secondary : VpTone::textMuted);
    voice_->setText(bound ? role.voiceId : vpTr(this, "novel.unbound_voice", "未绑定音色"));
    setVpTextTone(voice_, bound ? VpTone::secondary : VpTone::textMuted);
    bind_->setText(bound ? vpTr(this, "novel.replace_voice", "更换") : vpTr(this, "novel.bind", "绑定"));
    bind_->setAccessibleName(bind_->text());
  }

 private:
  // The role last shown, and what the three buttons act on.
  RoleInfo role_;
  QLabel* avatar_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ElidedText* lines_ = nullptr;
  QToolButton* edit_ = nullptr;
  QToolButton* remove_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* description_ = nullptr;
  QWidget* accent_ = nullptr;
  QWidget* instruct_ = nullptr;
  core::widgets::ThemedIcon* mic_ = nullptr;
  core::widgets::ElidedText* voice_ = nullptr;
  QPushButton* bind_ = nullptr;
};

// The add button is a child of the panel but not in its layout, so it floats over the scroll area
// and placeAddButton() has to position it. It must exist before the first resize or updateView(),
// which both use it unchecked.
RoleManagerPanel::RoleManagerPanel(QString projectId, QWidget* parent)
    : ConsumerWidget(parent), projectId_(std::move(projectId)), body_(new QScrollArea(this)), add_(nullptr) {
  setObjectName(QStringLiteral("voice_role_manager_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_);
  buildBody();
  add_ = core::widgets::themedPushButton(this, QStringLiteral("voice_role_add"), QString(),
                                         QStringLiteral("person_add"), "filled");
  add_->setMinimumHeight(44);
  connect(add_, &QPushButton::clicked, this, [this] {
    QPointer<RoleManagerPanel> self(this);
    // The lambda captures nothing and takes the panel as a parameter, because parameters are kept
    // in the coroutine's frame. A capture would live in the lambda object, which is gone once the
    // click handler returns, while the dialog is still open.
    auto run = [](QPointer<RoleManagerPanel> panel) -> QCoro::Task<void> {
      if (!panel) co_return;
      (void)co_await showAddRoleDialog(panel, panel->projectId_);
    };
    (void)run(self);
  });
}

RoleManagerPanel::~RoleManagerPanel() = default;

// Makes the watched role list load anew. Retry, a saved voice and a deletion all come through
// here; without a scope there is nothing to reload.
void RoleManagerPanel::invalidateRoles() {
  if (auto* s = scope()) s->invalidate(roleListProvider(projectId_));
}

// Called on resize and at the end of updateView(), since a change of language alters the button's
// width as well as its text. The button sits 20 from the right and bottom edges: a 120 by 44
// button in an 800 by 600 panel goes to (660, 536). raise() keeps it above the scroll area.
void RoleManagerPanel::placeAddButton() {
  add_->setText(vpTr(this, "novel.new_role_add", "新增角色"));
  add_->setAccessibleName(add_->text());
  add_->adjustSize();
  add_->move(width() - add_->width() - 20, height() - add_->height() - 20);
  add_->raise();
}

void RoleManagerPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeAddButton();
}

// Makes all the pages at once and leaves their visibility to updateView(). Each page is added with
// stretch 1, so whichever is shown fills the height.
void RoleManagerPanel::buildBody() {
  QPointer<RoleManagerPanel> self(this);
  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  // The bottom margin leaves room for the floating button: 44 of height plus its offset of 20 is
  // 64, so the last card can scroll 24 clear of it.
  column->setContentsMargins(16, 12, 16, 88);
  column->setSpacing(Spacing::md);

  loading_ = new QWidget(content);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(Insets::none);
  auto* rows = new QWidget(loading_);
  auto* shimmerRows = new QVBoxLayout(rows);
  shimmerRows->setContentsMargins(Insets::none);
  shimmerRows->setSpacing(Spacing::lg);
  for (int i = 0; i < 3; ++i) shimmerRows->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, rows));
  loadingColumn->addWidget(new core::widgets::ShimmerLoading(rows, loading_));
  loadingColumn->addStretch(1);
  column->addWidget(loading_, 1);

  error_ = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setContentsMargins(Insets::none);
  errorColumn->setSpacing(Spacing::md);
  // One part of stretch above and two below put the message in the upper part of the page: of 300
  // spare, 100 goes above and 200 below.
  errorColumn->addStretch(1);
  errorText_ = vpText(error_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  errorText_->setObjectName(QStringLiteral("voice_roles_error"));
  errorText_->setAlignment(Qt::AlignHCenter);
  errorColumn->addWidget(errorText_);
  auto* retry = core::widgets::themedPushButton(error_, QStringLiteral("voice_roles_retry"), QString(),
                                                QStringLiteral("refresh"), "tonal");
  followVpText(retry, "common.retry", "重试");
  // Retry only invalidates the list; the watch in updateView() then brings the new state to the
  // page.
  connect(retry, &QPushButton::clicked, this, [self] {
    if (self) self->invalidateRoles();
  });
  errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(2);
  column->addWidget(error_, 1);

  loaded_ = new QWidget(content);
  auto* loadedColumn = new QVBoxLayout(loaded_);
  loadedColumn->setContentsMargins(Insets::none);
  loadedColumn->setSpacing(Spacing::md);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(Spacing::xlPlus);
  stats_ = new QWidget(loaded_);
  stats_->setObjectName(QStringLiteral("voice_role_stats"));
  auto* statsRow = new QHBoxLayout(stats_);
  statsRow->setContentsMargins(Insets::none);
  statsRow->setSpacing(Spacing::xlPlus);
  // updateView() fills these figures by index, so their order here has to match: roles, lines,
  // voiced roles.
  for (const char* name : {"voice_role_count", "voice_role_lines", "voice_role_voiced"}) {
    statsRow->addWidget(roleFigure(stats_, QString::fromLatin1(name)));
  }
  bar->addWidget(stats_);
  bar->addStretch(1);
  auto* import = core::widgets::themedPushButton(loaded_, QStringLiteral("voice_roles_import"), QString(),
                                                 QStringLiteral("download"), "text");
  followVpText(import, "novel.import_history_roles", "导入历史角色");
  connect(import, &QPushButton::clicked, this, [self] {
    if (self) showImportRolesDialog(self, self->projectId_);
  });
  bar->addWidget(import);
  loadedColumn->addLayout(bar);

  empty_ = new QWidget(loaded_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  emptyColumn->setSpacing(Spacing::md);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(vpIcon(empty_, QStringLiteral("groups"), 64, VpTone::textMuted), 0, Qt::AlignHCenter);
  emptyText_ = vpText(empty_, QString(), core::theme::TextRole::titleMedium, VpTone::textSecondary);
  emptyText_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyText_);
  emptyHint_ = vpText(empty_, QString(), core::theme::TextRole::bodyMedium, VpTone::textMuted, 3);
  emptyHint_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(2);
  loadedColumn->addWidget(empty_, 1);

  auto* cards = new QVBoxLayout;
  cards->setSpacing(Spacing::md);
  loadedColumn->addLayout(cards);
  // The cards get a layout of their own between the empty page and the end filler, so adding or
  // removing them does not disturb their neighbours.
  cards_ = std::make_unique<core::widgets::KeyedRowList<RoleCard>>(cards);
  // Takes the spare height below a short list, which keeps the cards at the top. It is hidden for
  // an empty list, so that the empty page has the height to itself.
  cardsEnd_ = new QWidget(loaded_);
  loadedColumn->addWidget(cardsEnd_, 1);
  column->addWidget(loaded_, 1);
  body_->setWidget(content);
}

// Runs again whenever something watched here changes. The language is watched just for that: its
// value is dropped, but the texts below are then looked up anew.
void RoleManagerPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto roles = watch(roleListProvider(projectId_));
  const bool loaded = roles.hasValue() && !(roles.hasError() && !roles.isRefreshing());
  // A role can be added only with a list on hand and no error, so the button is stricter than the
  // page below it.
  add_->setVisible(loaded && !roles.hasError());
  // The loading rows stand for a first load, with neither a value nor an error yet; a refresh of a
  // list already held keeps its cards on screen.
  const bool loading = !roles.hasValue() && !roles.hasError();
  // An error counts as failed only while no load is under way, so the error page goes away as soon
  // as a retry starts.
  const bool failed = !loading && roles.hasError() && !roles.isLoading();
  loading_->setVisible(loading);
  error_->setVisible(failed);
  if (failed) {
    errorText_->setText(vpTr(this, "novel.load_roles_failed", "加载角色失败: {error}",
                             {{"error", vpFailureText(this, roles.error()->exception)}}));
  }
  loaded_->setVisible(!loading && !failed);
  // The store's roles once it holds them: a voice picked shows at once, and the stored one after.
  const auto stored = watch(roleListStoreProvider(projectId_));
  const QList<RoleInfo> list = !loading && !failed ? shownRoles(stored, roles.requireValue()) : QList<RoleInfo>{};
  int lines = 0;
  int voiced = 0;
  // Two roles with 12 and 5 lines, the first with a voice, give the figures 2, 17 and 1.
  for (const auto& r : list) {
    lines += r.lineCount;
    voiced += r.voiceId.isEmpty() ? 0 : 1;
  }
  stats_->setVisible(!list.isEmpty());
  // Direct children only: each figure holds text widgets of its own, and a deep search would mix
  // them in and shift the indexes.
  const auto figures = stats_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  showRoleFigure(figures.value(0), static_cast<int>(list.size()), vpTr(this, "novel.role_count", "角色"));
  showRoleFigure(figures.value(1), lines, vpTr(this, "novel.line_count_key", "台词"));
  showRoleFigure(figures.value(2), voiced, vpTr(this, "novel.voiced_count", "已配音"));
  empty_->setVisible(list.isEmpty());
  cardsEnd_->setVisible(!list.isEmpty());
  emptyText_->setText(vpTr(this, "novel.no_roles", "暂无角色"));
  emptyHint_->setText(vpTr(this, "novel.create_role_hint", "点击下方「+」创建角色，或完成 LLM 标注后自动识别"));
  // Cards are keyed by role name, so a role whose voice or profile changed is shown anew on its
  // card, while a renamed role counts as another row. Names therefore have to be unique within the
  // list.
  cards_->sync(
      list, [](const RoleInfo& r) { return r.role; }, [this](const RoleInfo& r) { return new RoleCard(this, r.role); },
      [](RoleCard& card, const RoleInfo& r) { card.show(r); });
  placeAddButton();
}

// The role is taken by value because the card it came from can be refreshed or removed while the
// picker is open.
QCoro::Task<void> RoleManagerPanel::pickVoice(RoleInfo role) {
  QPointer<RoleManagerPanel> self(this);
  const auto chosen = co_await pickVoiceFor(this, role.voiceId);
  // No choice means the picker was left without picking, and the bound voice stays as it is.
  if (!self || !chosen) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  auto task = bindRoleVoice(*s, projectId_, role.role, *chosen);
  const auto change = co_await std::move(task);
  if (!self) co_return;
  // A saved voice needs no message; the reloaded list shows it.
  if (change.saved()) {
    self->invalidateRoles();
    co_return;
  }
  // A later pick speaks for this one; a store gone with its session says nothing.
  if (!change.newest || change.refusal == core::state::RecordRefusal::gone) co_return;
  auto* feedback = vpFeedback(self);
  if (feedback == nullptr) co_return;
  // Here the request itself went through but another voice is held, so this is a warning with no
  // failure text.
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    feedback->warning(vpTr(self, "novel.role_voice_kept_other", "本地处理服务保存的音色与所选的不同，页面显示它保存的音色"));
    co_return;
  }
  // Read back after the failure: the picks the node agent does not hold are named.
  QStringList refused;
  for (const auto& r : refusedRoleVoices(change)) refused << r.role;
  // The message that names roles needs both a plain failure and at least one refused pick.
  // Otherwise the general update error is shown.
  if (refused.isEmpty() || change.refusal != core::state::RecordRefusal::failed) {
    feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                    vpTr(self, "novel.update_failed", "更新失败: {error}", {{"error", vpFailureText(self, change.error)}}));
    co_return;
  }
  // More than the role just picked can be named: refused picks for A and B read "A、B".
  feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                  vpTr(self, "novel.role_voice_not_saved", "角色「{roles}」的音色未保存，页面显示本地处理服务保存的音色: {error}",
                       {{"roles", refused.join(QStringLiteral("、"))}, {"error", vpFailureText(self, change.error)}}));
}

// Takes a copy of the role for the same reason as pickVoice(): the card's own role can change
// while the question is on screen.
QCoro::Task<void> RoleManagerPanel::confirmDelete(RoleInfo role) {
  QPointer<RoleManagerPanel> self(this);
  core::widgets::AppDialog::DangerOptions options;
  options.confirmKey = QStringLiteral("voice_role_delete_confirm");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, vpTr(this, "novel.delete_role_title", "删除角色「{role}」？", {{"role", role.role}}),
      vpTr(this, "novel.delete_role_content", "仅删除角色档案，台词行中的角色名不受影响。"), options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Anything but an explicit yes ends here, including a dialog closed without an answer.
  if (!self || confirmed != true) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  const QString projectId = projectId_;
  // Two ways to fail are kept apart: the gateway answers false, or the call throws. They lead to
  // different wording and a different message form.
  bool refused = false;
  std::exception_ptr failure;
  try {
    refused = !co_await s->read(voiceProductionGatewayProvider)->deleteRole(projectId, role.role);
  } catch (...) {
    // The exception is only stored here and reported further down, after the check that the panel
    // still exists, because the message needs the panel for its texts.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (refused || failure) {
    const QString problem = failure ? vpFailureText(self, failure)
                                    : vpTr(self, "novel.delete_role_refused", "本地处理服务没有删除这个角色，角色仍保留。请稍后重试");
    if (auto* feedback = vpFeedback(self)) {
      // vpFailureText names the failure's id; the refusal is the client's own words.
      feedback->error(failure ? core::feedback::AppFeedbackMessageForm::namesDiagnosticId
                              : core::feedback::AppFeedbackMessageForm::bare,
                      vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", problem}}));
    }
  }
  // Reached after a refusal or an exception too, so the cards go back to what is really stored
  // whatever came of the request.
  self->invalidateRoles();
}

}  // namespace features::voice_production

/*
 * Lets the user edit the persona of the current profile scope: two names, a style preset and free
 * instructions. updateView watches the scope and that scope's personaProvider, picks the loading,
 * failed or form body, and copies a new snapshot into the fields after the frame, unless the user
 * has edits. Edits set dirty_ and stay tied to loadedRevision_, the revision the fields came from;
 * save sends both. A newer revision under unsaved edits shows as a conflict, and reloadPersona
 * then merges the edits over it. filling_ marks the page's own writes to the fields, so they do
 * not count as edits.
 */
#include "features/profile/presentation/persona_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/active_space_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/progress_ring.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <QButtonGroup>
#include <QFrame>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kFormMaxWidth = 760;
constexpr int kMargin = 16;
// The position in this array is also the button's id and its index in presetButtons_ and
// presetDescriptions_. professional must stay first: resetFor and restoreDefaults check the front
// button for it.
constexpr PersonaPreset kPresets[] = {PersonaPreset::professional, PersonaPreset::warm, PersonaPreset::concise};
// These are positions in body_, so they must match the order in which the constructor adds the
// three states: loading, failed, form.
constexpr int kPersonaBodyLoading = 0;
constexpr int kPersonaBodyFailed = 1;
constexpr int kPersonaBodyForm = 2;

// These keys have no fallback: the translation files hold their words.
QString t(const std::optional<core::i18n::I18nService>& table, const QString& key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, key, std::nullopt, args);
}

}  // namespace

PersonaPage::PersonaPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("persona_page_root"));
  auto* column = pageColumn(this);

  title_ = addPageTitleBar(this, column).title;

  body_ = new QStackedWidget(this);
  auto* loading = new QWidget();
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* ring = new core::widgets::ProgressRing(32, false, loading);
  loadingLabel_ = new QLabel(loading);
  loadingLabel_->setObjectName(QStringLiteral("persona_loading"));
  loadingLabel_->setProperty("tone", QStringLiteral("secondary"));
  core::widgets::setAccessibleRole(loadingLabel_, QAccessible::AlertMessage);
  loadingColumn->addWidget(ring, 0, Qt::AlignHCenter);
  loadingColumn->addWidget(loadingLabel_, 0, Qt::AlignHCenter);
  body_->addWidget(centred(loading));

  const auto failed = addRetryState(body_, QStringLiteral("persona_load_failed"), QStringLiteral("persona_retry"));
  loadFailedText_ = failed.message;
  retry_ = failed.retry;
  connect(retry_, &QPushButton::clicked, this, [this] { reloadPersona(); });

  addScrolledState(body_, setupForm());
  column->addWidget(body_, 1);

  // The context limits the shortcut to times when the focus is in this page. The handler tests the
  // shown body and saving_ itself, because a disabled save button does not hold the shortcut back.
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (body_->currentIndex() == kPersonaBodyForm && !saving_) {
      save();
    }
  });
}

// Makes the whole form without a parent and returns the viewport; the scroll area that
// addScrolledState puts around it takes ownership. The texts stay empty until updateView runs.
QWidget* PersonaPage::setupForm() {
  const auto frame = centredColumn(kFormMaxWidth, QMargins(kMargin, kMargin, kMargin, kMargin));
  auto* form = frame.content;
  form->setObjectName(QStringLiteral("persona_page"));
  auto* column = frame.column;
  column->setSpacing(Spacing::lgPlus);

  auto* card = new QFrame(form);
  card->setObjectName(QStringLiteral("persona_scope_card"));
  card->setProperty("surface", QStringLiteral("card"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  cardRow->setSpacing(Spacing::lgPlus);
  auto* badge = new QLabel(card);
  core::theme::onThemeChange(badge, [badge] {
    core::theme::MaterialIcons::setOn(badge, QStringLiteral("badge"), 28, toQColor(ThemeContextX::scheme(badge).primary));
  });
  cardRow->addWidget(badge, 0, Qt::AlignTop);
  auto* cardText = new QVBoxLayout();
  cardText->setSpacing(Spacing::xs);
  scopeTitle_ = new QLabel(card);
  core::theme::setTextRole(scopeTitle_, core::theme::TextRole::titleSmall);
  scopeAccount_ = new QLabel(card);
  scopeAccount_->setObjectName(QStringLiteral("persona_scope_account"));
  scopeSpace_ = new QLabel(card);
  scopeSpace_->setObjectName(QStringLiteral("persona_scope_space"));
  scopeDescription_ = helpLine(card);
  scopeDescription_->setWordWrap(true);
  for (auto* label : {scopeTitle_, scopeAccount_, scopeSpace_, scopeDescription_}) {
    cardText->addWidget(label);
  }
  cardRow->addLayout(cardText, 1);
  column->addWidget(card);

  auto* summary = new QFrame(form);
  summary->setObjectName(QStringLiteral("persona_error_summary"));
  // A frame takes no focus by default; updateView moves the focus here when a failure or conflict
  // appears.
  summary->setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessibleRole(summary, QAccessible::AlertMessage);
  errorSummary_ = summary;
  auto* summaryRow = new QHBoxLayout(summary);
  summaryRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  summaryRow->setSpacing(Spacing::lg);
  auto* errorIcon = new QLabel(summary);
  summaryRow->addWidget(errorIcon, 0, Qt::AlignTop);
  auto* summaryText = new QVBoxLayout();
  errorTitle_ = new QLabel(summary);
  core::theme::setTextRole(errorTitle_, core::theme::TextRole::titleSmall);
  errorHelp_ = new QLabel(summary);
  errorHelp_->setWordWrap(true);
  summaryText->addWidget(errorTitle_);
  summaryText->addWidget(errorHelp_);
  summaryRow->addLayout(summaryText, 1);
  reload_ = new QPushButton(summary);
  reload_->setObjectName(QStringLiteral("persona_reload"));
  reload_->setProperty("variant", QStringLiteral("text"));
  reload_->setCursor(Qt::PointingHandCursor);
  connect(reload_, &QPushButton::clicked, this, [this] { reloadPersona(); });
  summaryRow->addWidget(reload_, 0, Qt::AlignVCenter);
  // The colours are written into a style sheet, so it is built again for each theme. The selectors
  // use the object name set above, and renaming the frame would lose the style. HexArgb keeps the
  // alpha part of the colours.
  core::theme::onThemeChange(summary, [summary, errorIcon, this] {
    const auto& scheme = ThemeContextX::scheme(summary);
    const QColor fill = toQColor(scheme.errorContainer);
    const QColor ink = toQColor(scheme.onErrorContainer);
    summary->setStyleSheet(QStringLiteral("QFrame#persona_error_summary { background: %1; border-radius: 12px; }"
                                          "QFrame#persona_error_summary QLabel { color: %2; }")
                               .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    core::theme::MaterialIcons::setOn(errorIcon, QStringLiteral("error_outline"), 22, toQColor(scheme.error));
    Q_UNUSED(this);
  });
  // Hidden until updateView finds a conflict, a failure or a stopped watch.
  summary->hide();
  column->addWidget(summary);

  identityHeading_ = sectionHeading(form);
  column->addWidget(identityHeading_);
  address_ = new core::widgets::AppTextField(form);
  address_->setKey(QStringLiteral("persona_user_address"));
  name_ = new core::widgets::AppTextField(form);
  name_->setKey(QStringLiteral("persona_assistant_name"));
  for (auto* field : {address_, name_}) {
    connect(field, &core::widgets::AppTextField::textEdited, this, [this] {
      markDirty();
      updateCounters();
    });
    column->addWidget(field);
  }

  styleHeading_ = sectionHeading(form);
  column->addWidget(styleHeading_);
  column->addWidget(setupPresetRows());

  customLabel_ = caption(form);
  custom_ = new QPlainTextEdit(form);
  custom_->setObjectName(QStringLiteral("persona_custom_instructions"));
  // Tab moves on to the next control instead of typing a tab, so keyboard users can leave the
  // field.
  custom_->setTabChangesFocus(true);
  const int line = QFontMetrics(custom_->font()).lineSpacing();
  // Room for three to eight lines plus 18 pixels: with a line spacing of 20 the field is between
  // 78 and 178 high, and longer text scrolls inside it.
  custom_->setMinimumHeight(line * 3 + 18);
  custom_->setMaximumHeight(line * 8 + 18);
  customLabel_->setBuddy(custom_);
  // textChanged also fires for setPlainText and clear, so filling_ has to tell the page's own
  // writes from the user's. The counter is refreshed for both.
  connect(custom_, &QPlainTextEdit::textChanged, this, [this] {
    if (!filling_) {
      markDirty();
    }
    updateCounters();
  });
  customHelp_ = helpLine(form);
  column->addWidget(customLabel_);
  column->addWidget(custom_);
  column->addWidget(customHelp_);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(Spacing::mdPlus);
  actions->addStretch(1);
  restore_ = new QPushButton(form);
  restore_->setObjectName(QStringLiteral("persona_reset"));
  styleIconButton(restore_, QStringLiteral("restore"), false);
  connect(restore_, &QPushButton::clicked, this, [this] { restoreDefaults(); });
  save_ = new core::widgets::BusyButton(QString(), form);
  save_->setObjectName(QStringLiteral("persona_save"));
  styleIconButton(save_, QStringLiteral("save"), true);
  // The task is not kept: a QCoro coroutine starts at once and goes on after its task object is
  // gone.
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  actions->addWidget(restore_);
  actions->addWidget(save_);
  column->addLayout(actions);
  column->addStretch(1);
  return frame.viewport;
}

// Builds one radio button with a description under it for each entry of kPresets, and fills the
// two lists that updateView and copyIn walk by the same index.
QWidget* PersonaPage::setupPresetRows() {
  auto* rows = new QWidget();
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  presetGroup_ = new QButtonGroup(rows);
  presetGroup_->setExclusive(true);
  int index = 0;
  for (const auto preset : kPresets) {
    auto* button = new QRadioButton(rows);
    button->setObjectName(core::debug::MCPDebugKeys::personaPreset(QString::fromLatin1(personaPresetName(preset))));
    button->setCursor(Qt::PointingHandCursor);
    auto* description = helpLine(rows);
    description->setWordWrap(true);
    description->setContentsMargins(28, 0, 0, 4);
    presetGroup_->addButton(button, index++);
    presetButtons_ << button;
    presetDescriptions_ << description;
    column->addWidget(button);
    column->addWidget(description);
  }
  // Checked before the signal is connected, so this first choice does not count as an edit.
  presetButtons_.front()->setChecked(true);
  // Whatever checked the row (a click, a key, a screen reader's Toggle); the page's own copies fill.
  connect(presetGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // A change in an exclusive group reports two buttons, the one that goes off and the one that
    // comes on; only the second carries the new preset.
    if (!checked || filling_) return;
    preset_ = kPresets[id];
    markDirty();
  });
  return rows;
}

// Taking over the scope that is already current lets the first updateView compare equal, so
// resetFor runs only when the scope changes afterwards.
void PersonaPage::attachedToScope() {
  shownScope_ = scope()->read(core::services::profileIdentityScopeProvider);
}

// Drops everything that belongs to the previous scope, unsaved edits included, so that one scope's
// text or revision can't be saved into another. The fields are cleared under filling_, which keeps
// dirty_ false.
void PersonaPage::resetFor(const std::optional<core::services::ProfileIdentityScope>& next) {
  shownScope_ = next;
  loadedRevision_.reset();
  loadedDraft_.reset();
  pendingRevision_.reset();
  lastPhase_.reset();
  rebaseOnLoad_ = false;
  dirty_ = false;
  filling_ = true;
  address_->clear();
  name_->clear();
  custom_->clear();
  preset_ = PersonaPreset::professional;
  presetButtons_.front()->setChecked(true);
  filling_ = false;
  updateCounters();
}

void PersonaPage::reloadPersona() {
  auto* container = scope();
  if (container == nullptr || !shownScope_) return;
  // Must run before the snapshot is read below. If the reload has dropped the snapshot, a new one
  // is on its way and updateView merges the edits when it comes; if one is still there, no merge
  // is planned.
  container->read(personaProvider(*shownScope_).notifier()).reload();
  // What this reload brings is the persona the user's edits go over: the conflict said to reload,
  // and the edits stay beside what another place changed.
  rebaseOnLoad_ = !container->read(personaProvider(*shownScope_)).snapshot.has_value();
}

void PersonaPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto current = watch(core::services::profileIdentityScopeProvider);
  // Comes before any persona is read, so the rest of the update works with the new scope and with
  // empty fields.
  if (current != shownScope_) {
    resetFor(current);
  }

  title_->setText(t(table, QStringLiteral("settings.persona.title")));
  const QString loadingText =
      core::i18n::tr(table, QStringLiteral("settings.persona.loading"), QStringLiteral("正在加载身份与个性化设置"));
  setLive(loadingLabel_, loadingText);
  setLive(loadFailedText_, t(table, QStringLiteral("settings.persona.load_failed")));
  retry_->setText(t(table, QStringLiteral("common.retry")));
  identityHeading_->setText(t(table, QStringLiteral("settings.persona.identity_heading")));
  styleHeading_->setText(t(table, QStringLiteral("settings.persona.style_heading")));
  address_->setLabel(t(table, QStringLiteral("settings.persona.user_address")));
  name_->setLabel(t(table, QStringLiteral("settings.persona.assistant_name")));
  customLabel_->setText(t(table, QStringLiteral("settings.persona.custom")));
  custom_->setAccessibleName(customLabel_->text());
  for (int i = 0; i < presetButtons_.size(); ++i) {
    const QString key = QStringLiteral("settings.persona.preset.") + QString::fromLatin1(personaPresetName(kPresets[i]));
    presetButtons_[i]->setText(t(table, key));
    // The description is a separate label, so the button carries it too for screen readers that
    // stop on the button.
    presetButtons_[i]->setAccessibleDescription(t(table, key + QStringLiteral(".desc")));
    presetDescriptions_[i]->setText(t(table, key + QStringLiteral(".desc")));
  }
  restore_->setText(t(table, QStringLiteral("settings.persona.restore")));
  save_->setLabel(t(table, QStringLiteral("settings.persona.save")));
  reload_->setText(t(table, QStringLiteral("settings.persona.reload")));
  updateCounters();

  // Without a scope there is no persona to watch. The texts above are already set, so the loading
  // body is still translated.
  if (!shownScope_) {
    body_->setCurrentIndex(kPersonaBodyLoading);
    return;
  }
  const auto state = watch(personaProvider(*shownScope_));
  // Waits until the reload has delivered a snapshot, then clears the flag in any case. Without
  // edits nothing is merged here, and the copy at the end of this method brings the new persona
  // in.
  if (rebaseOnLoad_ && state.snapshot && state.phase != PersonaPhase::loading) {
    rebaseOnLoad_ = false;
    if (dirty_) rebaseOnto(*state.snapshot);
  }
  // With nothing to show, every phase but loading leads to the failed body and its retry. Once
  // there is a snapshot, later failures appear in the summary above the form instead, which keeps
  // the fields in view.
  if (!state.snapshot) {
    body_->setCurrentIndex(state.phase == PersonaPhase::loading ? kPersonaBodyLoading : kPersonaBodyFailed);
    lastPhase_ = state.phase;
    return;
  }

  // The card names whose persona this is.
  const auto status = watch(auth::authStatusProvider);
  QString account;
  if (const auto value = status.valueOrNone()) {
    // The display name comes first, then the email if the name is empty or blank, and the pending
    // text if both are.
    account = core::utils::trimmed(value->displayName);
    if (account.isEmpty()) {
      account = core::utils::trimmed(value->email);
    }
  }
  const QString pending = t(table, QStringLiteral("settings.persona.scope.loading"));
  const QString spaceId = watch(activeSpaceIdProvider);
  QString space;
  for (const auto& item : watch(core::services::workspaceListProvider)) {
    if (!spaceId.isEmpty() && item.spaceId == spaceId) {
      space = item.label;
    }
  }
  scopeTitle_->setText(t(table, QStringLiteral("settings.persona.scope")));
  core::widgets::setPlainText(scopeAccount_, t(table, QStringLiteral("settings.persona.scope.account")) + QStringLiteral(": ") +
                         (account.isEmpty() ? pending : account));
  core::widgets::setPlainText(scopeSpace_, t(table, QStringLiteral("settings.persona.scope.space")) + QStringLiteral(": ") +
                       (space.isEmpty() ? pending : space));
  scopeDescription_->setText(t(table, QStringLiteral("settings.persona.scope.desc")));

  // Edits built on an older revision than the one now known: saving them would overwrite what
  // another place stored, so the page says so before any save.
  const bool stale = dirty_ && state.phase != PersonaPhase::saving &&
                     state.snapshot->revision != loadedRevision_.value_or(-1);
  // Example: the fields were filled from revision 4 and one was edited, then the snapshot moves to
  // 5. stale is true, so the conflict shows even if the phase does not report one. With untouched
  // fields the same change is simply copied in at the end of this method.
  const bool conflict = state.phase == PersonaPhase::conflict || stale;
  // Stale edits count as a conflict even in the failed phase, since the user has to deal with the
  // newer persona first.
  const bool failedPhase = state.phase == PersonaPhase::failed && !stale;
  // A watch that stopped leaves the persona shown unfollowed: said with the reload that follows again.
  const bool stopped = state.watchStopped && !conflict;
  // The flag lasts only as long as the failed phase; left set, it would give a later failure of
  // the watch the title of a failed save.
  if (!failedPhase) saveFailed_ = false;
  errorSummary_->setVisible(conflict || failedPhase || stopped);
  // The first match wins: conflict, then a failed save, then a stopped watch, which has one title
  // for a failure and another for a plain end. When nothing applies a title is still set, but the
  // summary is hidden.
  errorTitle_->setText(t(table, conflict      ? QStringLiteral("settings.persona.conflict")
                                : saveFailed_ ? QStringLiteral("settings.persona.save_failed")
                                : stopped     ? (failedPhase ? QStringLiteral("settings.persona.watch_failed")
                                                             : QStringLiteral("settings.persona.watch_ended"))
                                              : QStringLiteral("settings.persona.save_failed")));
  errorSummary_->setAccessibleName(errorTitle_->text());
  // "Your edits stay in the form" only while the form holds edits (a page opened anew does not).
  errorHelp_->setVisible(conflict && dirty_);
  errorHelp_->setText(t(table, QStringLiteral("settings.persona.conflict.help")));

  // Mirrors the phase, so that the shortcut, save and applyEnablement can test it between updates.
  saving_ = state.phase == PersonaPhase::saving;
  applyEnablement(saving_);
  save_->setBusy(saving_);
  body_->setCurrentIndex(kPersonaBodyForm);

  // Focus moves only when the phase has changed, so an update for another reason, such as a new
  // language, does not pull the user out of a field. A conflict found by revision alone, with the
  // phase unchanged, leaves the focus where it is. The wait for the frame gives the summary time
  // to become visible.
  if ((conflict || failedPhase) && lastPhase_ != state.phase) {
    QPointer<QWidget> summary(errorSummary_);
    core::async::afterFrame(this, [summary] {
      if (summary && summary->isVisible()) {
        summary->setFocus(Qt::OtherFocusReason);
      }
    });
  }
  lastPhase_ = state.phase;

  // Copies only a revision that is neither in the fields nor already scheduled, and only without
  // edits. -1 stands for none, so a first snapshot with revision 0 still counts as new.
  if (state.snapshot->revision != loadedRevision_.value_or(-1) &&
      state.snapshot->revision != pendingRevision_.value_or(-1) && !dirty_) {
    scheduleCopy(*state.snapshot);
  }
}

void PersonaPage::scheduleCopy(const PersonaSnapshot& snapshot) {
  // Noted at once, so further updates before the frame do not schedule the same revision again.
  pendingRevision_ = snapshot.revision;
  QPointer<PersonaPage> self(this);
  core::async::afterFrame(this, [self, snapshot] {
    // The conditions are tested again because the user may have started typing, or the scope may
    // have changed, since the copy was scheduled.
    if (!self || self->dirty_ || self->shownScope_ != snapshot.scope) {
      return;
    }
    self->copyIn(snapshot);
  });
}

// Replaces all fields with the snapshot and makes it the base for later edits: loadedRevision_ is
// what save sends and what the stale test compares, loadedDraft_ is what rebaseOnto compares the
// edits with.
void PersonaPage::copyIn(const PersonaSnapshot& snapshot) {
  filling_ = true;
  address_->setText(snapshot.draft.preferredUserAddress);
  name_->setText(snapshot.draft.assistantName);
  custom_->setPlainText(snapshot.draft.customInstructions);
  preset_ = snapshot.draft.preset;
  for (int i = 0; i < presetButtons_.size(); ++i) {
    // Unchecking the checked button of an exclusive group has no effect. Going from the first
    // preset to the third, the first pass leaves button 0 on, and checking button 2 then turns it
    // off.
    presetButtons_[i]->setChecked(kPresets[i] == preset_);
  }
  filling_ = false;
  loadedRevision_ = snapshot.revision;
  loadedDraft_ = snapshot.draft;
  pendingRevision_.reset();
  updateCounters();
}

// The fields the user changed keep their text; the others take the newer persona, and the edits are
// built on its revision: a save sends what the user changed over what another place stored.
void PersonaPage::rebaseOnto(const PersonaSnapshot& snapshot) {
  const PersonaDraft edited = currentDraft();
  // Without a loaded draft there is nothing to tell edited fields from untouched ones, so the
  // whole form is kept as the user's.
  const PersonaDraft merged = loadedDraft_ ? keepEditsOver(*loadedDraft_, edited, snapshot.draft) : edited;
  filling_ = true;
  // Only fields whose value differs are written, since setting a text again would reset the cursor
  // and the undo history of a field the user is working in.
  if (merged.preferredUserAddress != edited.preferredUserAddress) address_->setText(merged.preferredUserAddress);
  if (merged.assistantName != edited.assistantName) name_->setText(merged.assistantName);
  if (merged.customInstructions != edited.customInstructions) custom_->setPlainText(merged.customInstructions);
  if (merged.preset != preset_) {
    preset_ = merged.preset;
    for (int i = 0; i < presetButtons_.size(); ++i) presetButtons_[i]->setChecked(kPresets[i] == preset_);
  }
  filling_ = false;
  // The edits now rest on the newer revision, so the stale test no longer holds. dirty_ stays
  // true, because the merged draft has not been saved.
  loadedRevision_ = snapshot.revision;
  loadedDraft_ = snapshot.draft;
  pendingRevision_.reset();
  updateCounters();
}

// Also runs on each edit, outside updateView, so it reads the translation table instead of
// watching it. Without a scope it goes on with no table.
void PersonaPage::updateCounters() {
  auto* container = scope();
  const auto table = container != nullptr ? container->read(core::i18n::effectiveI18nProvider)
                                          : std::optional<core::i18n::I18nService>();
  const auto count = [](const QString& text) {
    // Counts UTF-8 bytes, not characters: "Zoë" has three letters and counts as 4.
    return core::i18n::I18nArgs{{QStringLiteral("count"), QString::number(text.toUtf8().size())}};
  };
  address_->setSupportingText(t(table, QStringLiteral("settings.persona.user_address.bytes"), count(address_->text())));
  name_->setSupportingText(t(table, QStringLiteral("settings.persona.assistant_name.bytes"), count(name_->text())));
  // Counted after normalizedInstructions, so the number can differ from that of the text as typed.
  customHelp_->setText(t(table, QStringLiteral("settings.persona.custom.bytes"),
                         count(normalizedInstructions(custom_->toPlainText()))));
}

void PersonaPage::markDirty() {
  if (filling_) {
    return;
  }
  // Applied straight away, so Save becomes available with the first edit without waiting for an
  // update.
  dirty_ = true;
  applyEnablement(saving_);
}

// The fields are locked during a save because save clears dirty_ when it succeeds; text typed in
// the meantime would then no longer count as an edit and could be replaced by the stored persona.
void PersonaPage::applyEnablement(bool saving) {
  address_->setEnabled(!saving);
  name_->setEnabled(!saving);
  custom_->setEnabled(!saving);
  for (auto* button : presetButtons_) {
    button->setEnabled(!saving);
  }
  restore_->setEnabled(!saving);
  save_->setEnabled(!saving && dirty_);
}

PersonaDraft PersonaPage::currentDraft() const {
  // Normalized here, so that validation, saving and merging all work on the same form of the text.
  // The initializer follows the field order of PersonaDraft.
  return PersonaDraft{address_->text(), name_->text(), preset_, custom_->toPlainText()}.normalized();
}

// Maps the key that validate returns to the widget to focus; any key other than the two names
// leads to the instructions.
QWidget* PersonaPage::fieldFor(const QString& key) const {
  if (key == QStringLiteral("preferred_user_address")) {
    return address_->lineEdit();
  }
  if (key == QStringLiteral("assistant_name")) {
    return name_->lineEdit();
  }
  return custom_;
}

// Checks the draft, sends it with the revision it was built on, and handles the result only if the
// page still shows the same scope. The saving phase reaches the page through the watch in
// updateView, not from here.
QCoro::Task<> PersonaPage::save() {
  auto* container = scope();
  if (container == nullptr || !shownScope_ || saving_) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  const PersonaDraft draft = currentDraft();
  if (const auto invalid = draft.validate()) {
    // Refused here, before anything is sent: no service failed and nothing changed.
    core::feedback::postFailure(feedback, core::feedback::localRefusal(t(table, QStringLiteral("settings.persona.invalid")),
                                                                       core::feedback::LocalNextStep::correctInput));
    fieldFor(*invalid)->setFocus(Qt::OtherFocusReason);
    co_return;
  }
  // Copied before the wait, because shownScope_ can change while the save is running.
  const auto savedFor = *shownScope_;
  QPointer<PersonaPage> self(this);
  // Against the revision the fields were filled from; none copied yet is none the draft was built on.
  const bool stored =
      co_await container->read(personaProvider(savedFor).notifier()).save(draft, loadedRevision_.value_or(0));
  // The page may have been destroyed, moved to another container or switched to another scope
  // during the wait. The order matters: self is tested before it is used, and the container is
  // read only once the page is known to be still attached to it. A late result is dropped, since
  // clearing dirty_ would hit the edits of the new scope.
  if (!self || self->scope() != container ||
      container->read(core::services::profileIdentityScopeProvider) != savedFor) {
    co_return;
  }
  if (!stored) {
    // A failed phase from here on is this save's, whatever the watch did before.
    self->saveFailed_ = true;
    // The failed phase may already have been shown before the flag was set, so the title needs
    // another update.
    self->scheduleUpdate();
    co_return;
  }
  // With dirty_ cleared, the update scheduled below may copy the stored persona and its new
  // revision into the fields, and the next edits build on that revision.
  dirty_ = false;
  applyEnablement(saving_);
  scheduleUpdate();
  container->read(core::feedback::appFeedbackProvider.notifier()).success(t(table, QStringLiteral("settings.persona.saved")));
}

// Fills the form with the defaults but stores nothing; the user still has to save. dirty_ is set
// directly, because markDirty ignores changes made while filling_ is true.
void PersonaPage::restoreDefaults() {
  filling_ = true;
  address_->clear();
  name_->setText(QStringLiteral("Corvane"));
  custom_->clear();
  preset_ = PersonaPreset::professional;
  presetButtons_.front()->setChecked(true);
  filling_ = false;
  dirty_ = true;
  applyEnablement(saving_);
  updateCounters();
}

// Reads the body that is on screen, not the phase: saving, a conflict or a failed save over a
// loaded persona all give "form".
QString PersonaPage::bodyState() const {
  switch (body_->currentIndex()) {
    case kPersonaBodyLoading:
      return QStringLiteral("loading");
    case kPersonaBodyFailed:
      return QStringLiteral("failed");
    default:
      return QStringLiteral("form");
  }
}

}  // namespace features::identity

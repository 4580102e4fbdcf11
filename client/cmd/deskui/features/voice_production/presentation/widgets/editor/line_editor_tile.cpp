/*
 * Shows one dialogue line as a card that switches between a read view and an edit form, with a TTS
 * panel that opens below it. State changes such as a new line, editing toggled or the panel
 * toggled set a member and then call refresh, which brings the widgets in step with line_ and the
 * flags. The form and the panel are built when first needed and afterwards hidden, not deleted.
 * Typed text sits in draft members apart from line_, so a reload of the line does not overwrite
 * it. Saving the form goes through the gateway and saving the voice through the line's voice
 * store; both are coroutines that must check what still exists after each wait.
 */
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/voice_production/domain/voice_production_gateway.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"
#include "features/voice_production/presentation/widgets/role_autocomplete.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::voice_production {

namespace {

// The icon and tip of a button, touched only when they change.
void setTileButton(QToolButton* button, const QString& icon, VpTone tone, const QString& tip) {
  if (button->property("vpIcon").toString() != icon || button->property("vpIconTone").toInt() != static_cast<int>(tone)) {
    setVpIcon(button, icon, tone, 18);
  }
  if (button->accessibleName() != tip) core::widgets::setTipAndName(button, tip);
}

// Setting a font makes Qt send a font change and lay the text out again, so an unchanged style
// returns early; refresh calls this on every pass.
void setItalic(QWidget* widget, bool italic) {
  if (widget->font().italic() == italic) return;
  QFont font = widget->font();
  font.setItalic(italic);
  widget->setFont(font);
}

// A comparison key for the voice settings, not a text for display. The separator keeps
// neighbouring fields apart: voice "a" with language "bc" gives a different key from voice "ab"
// with language "c".
QString ttsValuesOf(const LineVoice& voice) {
  return QStringList{voice.voiceId, voice.languageCode, QString::number(voice.speed), QString::number(voice.volume),
                     QString::number(voice.pitch)}
      .join(u'\x1f');
}

}  // namespace

LineEditorTile::LineEditorTile(DialogueLine line, QString projectId, QStringList roleOptions, std::function<void()> onReload,
                               QWidget* parent)
    : QFrame(parent),
      line_(std::move(line)),
      projectId_(std::move(projectId)),
      roleOptions_(std::move(roleOptions)),
      onReload_(std::move(onReload)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("voice_line_editor"));
  styleVpCard(this, VpTone::surfaceLow);
  column_->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::mdPlus);
  column_->setSpacing(Spacing::sm);
  // The drafts are set before any form exists, so this call fills members alone; ensureForm copies
  // them into the fields later.
  initFrom(line_);
  QPointer<LineEditorTile> self(this);
  head_ = new QHBoxLayout;
  head_->setSpacing(Spacing::md);
  sequence_ = vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::textMuted);
  sequence_->setFixedWidth(28);
  head_->addWidget(sequence_, 0, Qt::AlignVCenter);
  roleChip_ = lineRoleChip(this, line_.role);
  head_->addWidget(roleChip_, 0, Qt::AlignVCenter);
  emotionText_ = vpTight(vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::tertiary));
  head_->addWidget(emotionText_, 0, Qt::AlignVCenter);
  description_ = vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::textMuted);
  setItalic(description_, true);
  head_->addWidget(description_, 1, Qt::AlignVCenter);
  // The count before the spacer is added is the spacer's index: sequence 0, role chip 1, emotion
  // 2, description 3, so the spacer is 4. refresh uses the index to change its stretch, so a
  // widget inserted ahead of it must come before this line.
  headStretch_ = head_->count();
  head_->addStretch(1);
  voice_ = vpIcon(this, QStringLiteral("record_voice_over"), 16, VpTone::primary);
  head_->addWidget(voice_, 0, Qt::AlignVCenter);
  status_ = lineStatusIconWidget(this, line_.status);
  head_->addWidget(status_, 0, Qt::AlignVCenter);
  duration_ = vpTight(vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::secondary));
  head_->addWidget(duration_, 0, Qt::AlignVCenter);
  tts_ = vpIconButton(this, QStringLiteral("voice_line_tts_toggle"), QStringLiteral("tune"),
                      vpTr(this, "novel.show_tts_settings", "显示TTS设置"), VpTone::onSurfaceVariant, 18);
  connect(tts_, &QToolButton::clicked, this, [self] {
    if (self) self->setVoicePanelOpen(!self->voiceOpen_);
  });
  head_->addWidget(tts_);
  edit_ = vpIconButton(this, QStringLiteral("voice_line_edit"), QStringLiteral("edit"), vpTr(this, "common.edit", "编辑"),
                       VpTone::primary, 18);
  // One button serves both modes: it opens the form, and while the form is open it saves. refresh
  // swaps its icon, tip and object name to match editing_.
  connect(edit_, &QToolButton::clicked, this, [self] {
    if (!self) return;
    if (self->editing_) {
      (void)self->save();
    } else {
      self->setEditing(true);
    }
  });
  head_->addWidget(edit_);
  column_->addLayout(head_);
  body_ = vpText(this, QString(), core::theme::TextRole::bodyMedium, VpTone::onSurface, 0);
  body_->setObjectName(QStringLiteral("voice_line_text"));
  // The text label gets no double-click signal of its own, so the tile watches its events in
  // eventFilter.
  body_->installEventFilter(this);
  column_->addWidget(body_);
  error_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::error);
  column_->addWidget(error_);
  // Needs every head widget, body_ and error_ to exist, as refresh uses them without null checks;
  // it therefore comes last.
  refresh();
}

// Resets the drafts to the given line and, when the form has been built, its fields too, which
// drops whatever was typed there.
void LineEditorTile::initFrom(const DialogueLine& line) {
  roleText_ = line.role;
  descriptionText_ = line.emotionDescription;
  textText_ = line.text;
  emotionValue_ = line.emotion;
  if (form_ != nullptr) fillForm();
}

void LineEditorTile::setLine(DialogueLine line, QStringList roleOptions) {
  if (line == line_ && roleOptions == roleOptions_) return;
  // The ids must be compared before line_ is overwritten by the move below.
  const bool same = line.id == line_.id;
  line_ = std::move(line);
  roleOptions_ = std::move(roleOptions);
  // With the same id, the drafts, the open form and the open panel stay, so a reload does not wipe
  // typing in progress. Another id means the tile now stands for a different line: both are closed
  // and the drafts start from the new line.
  if (!same) {
    editing_ = false;
    voiceOpen_ = false;
    initFrom(line_);
  }
  refresh();
}

void LineEditorTile::setEditing(bool editing) {
  // Fills a form left from an earlier edit. On the first edit form_ is still null and this does
  // nothing; refresh then builds the form, which fills itself.
  if (editing && !editing_) fillForm();
  editing_ = editing;
  refresh();
  // Focus comes after refresh, since that is what creates and shows the text field.
  if (editing_ && text != nullptr) text->setFocus(Qt::OtherFocusReason);
}

void LineEditorTile::setVoicePanelOpen(bool open) {
  voiceOpen_ = open;
  refresh();
}

// Goes back to line_ as it is now, which can be newer than when editing began if setLine delivered
// a reload in between.
void LineEditorTile::cancelEdit() {
  editing_ = false;
  initFrom(line_);
  refresh();
}

// Builds the form once, on the first refresh with editing_ set. Until then role, emotion,
// emotionDescription and text are null, so code that uses them has to check form_ or text first.
void LineEditorTile::ensureForm() {
  if (form_ != nullptr) return;
  QPointer<LineEditorTile> self(this);
  form_ = new QWidget(this);
  auto* form = new QVBoxLayout(form_);
  form->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  form->setSpacing(Spacing::md);
  auto* top = new QHBoxLayout;
  role = new RoleAutocomplete(projectId_, vpTr(this, "novel.add_role_prefix", "新增: "), form_);
  role->setPlaceholderText(vpTr(this, "novel.role", "角色"));
  role->setAccessibleName(vpTr(this, "novel.role", "角色"));
  top->addWidget(role, 1);
  emotion = new QComboBox(form_);
  emotion->setObjectName(QStringLiteral("voice_line_emotion"));
  core::widgets::setComboBoxTitle(emotion, vpTr(this, "novel.emotion_label", "情感"));
  top->addWidget(emotion);
  form->addLayout(top);
  emotionDescription = new core::widgets::AppTextField(form_);
  emotionDescription->setKey(QStringLiteral("voice_line_emotion_description"));
  emotionDescription->setLabel(vpTr(this, "novel.emotion_description", "情感描述"));
  form->addWidget(emotionDescription);
  text = new QPlainTextEdit(form_);
  text->setObjectName(QStringLiteral("voice_line_text_edit"));
  text->setAccessibleName(vpTr(this, "novel.line_text", "台词文本"));
  text->setPlaceholderText(vpTr(this, "novel.line_text", "台词文本"));
  // Three text lines plus a fixed 16: a line spacing of 20 gives a height of 76.
  text->setFixedHeight(text->fontMetrics().lineSpacing() * 3 + 16);
  form->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = core::widgets::themedPushButton(form_, QStringLiteral("voice_line_edit_cancel"),
                                            vpTr(this, "common.cancel", "取消"), {}, "text");
  connect(cancel_, &QPushButton::clicked, this, [self] {
    if (self) self->cancelEdit();
  });
  buttons->addWidget(cancel_);
  saveButton_ = core::widgets::themedPushButton(form_, QStringLiteral("voice_line_edit_save"),
                                                vpTr(this, "common.save", "保存"), {}, "filled");
  connect(saveButton_, &QPushButton::clicked, this, [self] {
    if (self) (void)self->save();
  });
  buttons->addWidget(saveButton_);
  form->addLayout(buttons);
  // Placed right after body_, so the form takes the place of the label that refresh hides.
  column_->insertWidget(column_->indexOf(body_) + 1, form_);
  fillForm();
}

void LineEditorTile::fillForm() {
  if (form_ == nullptr) return;
  role->setText(roleText_);
  QList<std::pair<QString, QVariant>> emotions;
  for (const auto e : kAllEmotions) {
    // The unspecified emotion is not offered as a choice. A line that has it passes an empty value
    // as the selection, and save reads a box without a selection as no change.
    if (e != SpeechEmotion::unspecified) emotions.append({vpEmotionLabel(this, static_cast<int>(e)), static_cast<int>(e)});
  }
  syncVpCombo(emotion, emotions, emotionValue_ == SpeechEmotion::unspecified ? QVariant() : QVariant(static_cast<int>(emotionValue_)));
  emotionDescription->setText(descriptionText_);
  // Setting the plain text again would reset the cursor and the undo history, so equal text is
  // left alone.
  if (text->toPlainText() != textText_) text->setPlainText(textText_);
}

// Can be called at any time and repeatedly; it derives what is shown from line_, the mode flags
// and the stored voice, and touches the drafts only through building the form.
void LineEditorTile::refresh() {
  sequence_->setText(QString::number(line_.sequence));
  setLineRoleChip(roleChip_, line_.role);
  setVpTightText(emotionText_, vpEmotionLabel(this, static_cast<int>(line_.emotion)));
  const bool described = !line_.emotionDescription.isEmpty();
  if (described) description_->setText(QStringLiteral("(") + line_.emotionDescription + u')');
  description_->setVisible(described);
  // Exactly one of description and spacer takes the free width, so the icons after them stay at
  // the right edge with or without a description.
  head_->setStretch(headStretch_, described ? 0 : 1);
  voice_->setVisible(line_.hasTtsOverride());
  if (line_.hasTtsOverride()) {
    const QString tip = vpTr(this, "novel.line_voice_tooltip", "行级音色: {voice}", {{"voice", line_.ttsVoiceId}, {"voiceId", line_.ttsVoiceId}});
    if (voice_->accessibleName() != tip) {
      core::widgets::setPlainToolTip(voice_, tip);
      voice_->setAccessibleName(tip);
    }
  }
  setLineStatusIcon(status_, line_.status);
  const QString duration = line_.durationFormatted();
  setVpTightText(duration_, duration);
  duration_->setVisible(!duration.isEmpty());
  setTileButton(tts_, QStringLiteral("tune"), voiceOpen_ ? VpTone::primary : VpTone::onSurfaceVariant,
                voiceOpen_ ? vpTr(this, "novel.hide_tts_settings", "隐藏TTS设置") : vpTr(this, "novel.show_tts_settings", "显示TTS设置"));
  edit_->setObjectName(editing_ ? QStringLiteral("voice_line_save") : QStringLiteral("voice_line_edit"));
  setTileButton(edit_, editing_ ? QStringLiteral("check") : QStringLiteral("edit"), VpTone::primary,
                editing_ ? vpTr(this, "common.save", "保存") : vpTr(this, "common.edit", "编辑"));

  body_->setText(line_.text);
  setItalic(body_, line_.isNarration());
  body_->setVisible(!editing_);
  if (editing_) ensureForm();
  // Also runs for a form that is hidden, so its role list is current when editing starts again.
  if (form_ != nullptr) {
    // Only a new list: the suggestions being read stay open while the line reloads.
    if (formRoles_ != roleOptions_) {
      formRoles_ = roleOptions_;
      role->setKnownRoles(roleOptions_);
    }
    saveButton_->setEnabled(!saving_);
    form_->setVisible(editing_);
  }

  // A tile whose panel was never opened skips the voice store altogether. Once built, the panel is
  // kept up to date even while hidden.
  if (voiceOpen_ || panel_ != nullptr) {
    const LineVoice voice = storedVoice();
    const QString values = ttsValuesOf(voice);
    if (panel_ == nullptr) {
      QPointer<LineEditorTile> self(this);
      panel_ = new LineTtsPanel(voice.voiceId, voice.languageCode, voice.speed, voice.volume, voice.pitch,
                                [self](LineTtsValues values) {
                                  if (self) (void)self->saveTts(std::move(values));
                                },
                                this);
      // Inserting at the index of error_ puts the panel just above the error text.
      column_->insertWidget(column_->indexOf(error_), panel_);
      panelValues_ = values;
    } else if (values != panelValues_) {
      panelValues_ = values;
      showVoice(voice);
    }
    panel_->setVisible(voiceOpen_);
  }

  error_->setText(line_.errorMessage);
  error_->setVisible(!line_.errorMessage.isEmpty());
}

// Double-clicking the text opens the form, and the event is consumed. Everything else goes on to
// the base class.
bool LineEditorTile::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && !editing_) {
    setEditing(true);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

QCoro::Task<void> LineEditorTile::save() {
  // A second click while a save is waiting ends here, so one edit is not sent twice.
  if (saving_ || !editing_ || form_ == nullptr) co_return;
  QPointer<LineEditorTile> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  LineChanges changes;
  // Role and description are trimmed before the comparison, the line text is not: " Anna " against
  // a stored "Anna" yields no role change, while a trailing space in the text counts as one.
  const QString newRole = core::utils::trimmed(role->text());
  const QString newText = text->toPlainText();
  const QString newDescription = core::utils::trimmed(emotionDescription->text());
  const auto newEmotion =
      emotion->currentIndex() < 0 ? emotionValue_ : static_cast<SpeechEmotion>(emotion->currentData().toInt());
  // Each field is compared with line_, not with the drafts, and set in changes only when it
  // differs, so untouched fields are left out of the update.
  if (newRole != line_.role) changes.role = newRole;
  if (newEmotion != line_.emotion) changes.emotion = speechEmotionValue(newEmotion);
  if (newDescription != line_.emotionDescription) changes.emotionDescription = newDescription;
  if (newText != line_.text) changes.text = newText;
  roleText_ = role->text();
  descriptionText_ = emotionDescription->text();
  textText_ = newText;
  emotionValue_ = newEmotion;
  saving_ = true;
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)->updateLine(line_.id, changes);
  } catch (...) {
    // The failure is kept and handled after the try block, because the tile must first be known to
    // exist.
    failure = std::current_exception();
  }
  // The tile can be destroyed during the wait; no member may be touched before this check.
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(self, "novel.save_failed", "保存失败: {error}", {{"error", vpFailureText(self, failure)}}));
    }
    // editing_ stays set, so the form remains open with the typed values for another try.
    co_return;
  }
  editing_ = false;
  refresh();
  // line_ has not been changed by the save: the label shows the old text until setLine brings the
  // reloaded line.
  if (onReload_) onReload_();
}

// Chapter id first, line id second; saveTts relies on that order when it compares chapters.
// Without a scope the chapter id is empty.
LineVoiceKey LineEditorTile::voiceKey() const {
  auto* s = vpScope(this);
  return {s != nullptr ? s->read(lineListProvider.notifier()).chapterId() : QString(), line_.id};
}

LineVoice LineEditorTile::storedVoice() const {
  auto* s = vpScope(this);
  if (s == nullptr) return lineVoiceOf(line_);
  // The line as listed reaches the store as a read of its list: it is taken unless a write was on
  // its way or answered since that list was asked for.
  auto& store = s->read(lineVoiceProvider(voiceKey()).notifier());
  store.offer(s->read(lineListProvider).ticket, lineVoiceOf(line_));
  const auto& shown = store.record().shown();
  // When the store has nothing to show, the voice of the listed line is used.
  return shown ? *shown : lineVoiceOf(line_);
}

void LineEditorTile::showVoice(const LineVoice& voice) {
  if (panel_ == nullptr) return;
  panel_->setValues(voice.voiceId, voice.languageCode, voice.speed, voice.volume, voice.pitch);
}

QCoro::Task<void> LineEditorTile::saveTts(LineTtsValues values) {
  QPointer<LineEditorTile> self(this);
  const auto scope = vpScopeRef(this);
  auto* s = scope.get();
  if (s == nullptr) co_return;
  // The line's store writes it, after the writes before it, also once this tile is gone: what is
  // needed afterwards comes from the scope, not from the tile.
  const LineVoiceKey key = voiceKey();
  auto& store = s->read(lineVoiceProvider(key).notifier());
  store.seed(lineVoiceOf(line_));
  // The panel's values replace the whole setting: one that is absent becomes an empty string or 0.
  // Choosing just a voice gives an empty language and speed, volume and pitch of 0.
  const LineVoice voice{values.voiceId.value_or(QString()), values.languageCode.value_or(QString()),
                        values.speed.value_or(0), values.volume.value_or(0), values.pitch.value_or(0)};
  // The voice is captured by value because the change can be applied after this tile and its
  // values are gone.
  auto task = store.change([voice](LineVoice& v) { v = voice; });
  const auto change = co_await std::move(task);
  s = scope.get();
  // The scope is fetched again since it may have ended during the wait. A change overtaken by a
  // later one stops here, so a quick series of changes gives one message and one reload, from the
  // newest.
  if (s == nullptr || !change.newest) co_return;
  using core::state::RecordRefusal;
  if (change.refusal == RecordRefusal::gone) co_return;
  // What was not kept leaves the panel: it shows what the node agent holds, with a later change
  // on its way (a write behind a failed one goes on).
  if (self && !change.saved()) {
    if (const auto shown = s->read(lineVoiceProvider(key)).shown()) self->showVoice(*shown);
  }
  const auto texts = s->read(core::i18n::effectiveI18nProvider);
  auto& feedback = s->read(core::feedback::appFeedbackProvider.notifier());
  // A differing stored value is a warning and still goes on to the reload below; any other failure
  // is reported as an error and ends here.
  if (change.refusal == RecordRefusal::keptOther) {
    feedback.warning(core::i18n::tr(texts, QStringLiteral("novel.line_voice_kept_other"),
                                    QStringLiteral("节点代理保存的行级 TTS 配置与所选的不同，面板显示节点代理保存的配置")));
  } else if (!change.saved()) {
    feedback.error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                   core::i18n::tr(texts, QStringLiteral("novel.save_failed"), QStringLiteral("保存失败: {error}"),
                                  {{"error", vpFailureText(texts, change.error)}}));
    co_return;
  }
  if (self) {
    // With the tile gone, its callback is gone too, so the list is reloaded directly, and only if
    // it still shows the chapter the change was made in. The key was taken before the wait for
    // this comparison.
    if (self->onReload_) self->onReload_();
  } else if (auto& lines = s->read(lineListProvider.notifier()); lines.chapterId() == key.first) {
    (void)lines.reload();
  }
}

}  // namespace features::voice_production

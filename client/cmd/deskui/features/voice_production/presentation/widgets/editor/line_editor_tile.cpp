#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"

#include "core/feedback/app_feedback.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"
#include "features/voice_production/presentation/widgets/role_autocomplete.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::voice_production {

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
  column_->setContentsMargins(12, 8, 8, 10);
  column_->setSpacing(6);
  initFrom(line_);
  rebuild();
}

void LineEditorTile::initFrom(const DialogueLine& line) {
  roleText_ = line.role;
  descriptionText_ = line.emotionDescription;
  textText_ = line.text;
  emotionValue_ = line.emotion;
}

void LineEditorTile::setLine(DialogueLine line, QStringList roleOptions) {
  const bool same = line.id == line_.id;
  if (editing_ && form_ != nullptr) {
    roleText_ = role->text();
    descriptionText_ = emotionDescription->text();
    textText_ = text->toPlainText();
    emotionValue_ = static_cast<SpeechEmotion>(emotion->currentData().toInt());
  }
  line_ = std::move(line);
  roleOptions_ = std::move(roleOptions);
  if (!same) {
    initFrom(line_);
    editing_ = false;
    voiceOpen_ = false;
  }
  rebuild();
}

void LineEditorTile::setEditing(bool editing) {
  editing_ = editing;
  rebuild();
  if (editing_ && text != nullptr) text->setFocus(Qt::OtherFocusReason);
}

void LineEditorTile::setVoicePanelOpen(bool open) {
  voiceOpen_ = open;
  rebuild();
}

void LineEditorTile::cancelEdit() {
  initFrom(line_);
  editing_ = false;
  rebuild();
}

void LineEditorTile::rebuild() {
  clearVpLayout(column_);
  form_ = nullptr;
  panel_ = nullptr;
  role = nullptr;
  emotion = nullptr;
  emotionDescription = nullptr;
  text = nullptr;
  QPointer<LineEditorTile> self(this);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* seq = vpText(this, QString::number(line_.sequence), core::theme::TextRole::labelMedium, VpTone::textMuted);
  seq->setFixedWidth(28);
  head->addWidget(seq, 0, Qt::AlignVCenter);
  head->addWidget(lineRoleChip(this, line_.role), 0, Qt::AlignVCenter);
  head->addWidget(vpTight(vpText(this, vpEmotionLabel(this, static_cast<int>(line_.emotion)),
                                 core::theme::TextRole::labelMedium, VpTone::tertiary)),
                  0, Qt::AlignVCenter);
  if (!line_.emotionDescription.isEmpty()) {
    auto* desc = vpText(this, QStringLiteral("(") + line_.emotionDescription + u')', core::theme::TextRole::labelMedium,
                        VpTone::textMuted);
    QFont italic = desc->font();
    italic.setItalic(true);
    desc->setFont(italic);
    head->addWidget(desc, 1, Qt::AlignVCenter);
  } else {
    head->addStretch(1);
  }
  if (line_.hasTtsOverride()) {
    auto* voice = vpIcon(this, QStringLiteral("record_voice_over"), 16, VpTone::primary);
    core::widgets::setPlainToolTip(voice, vpTr(this, "novel.line_voice_tooltip", "行级音色: {voice}",
                                               {{"voice", line_.ttsVoiceId}, {"voiceId", line_.ttsVoiceId}}));
    voice->setAccessibleName(voice->toolTip());
    head->addWidget(voice, 0, Qt::AlignVCenter);
  }
  head->addWidget(lineStatusIconWidget(this, line_.status), 0, Qt::AlignVCenter);
  if (const auto duration = line_.durationFormatted(); !duration.isEmpty()) {
    head->addWidget(vpTight(vpText(this, duration, core::theme::TextRole::labelMedium, VpTone::secondary)), 0, Qt::AlignVCenter);
  }
  auto* tts = vpIconButton(this, QStringLiteral("voice_line_tts_toggle"),
                           voiceOpen_ ? QStringLiteral("tune") : QStringLiteral("tune"),
                           voiceOpen_ ? vpTr(this, "novel.hide_tts_settings", "隐藏TTS设置")
                                      : vpTr(this, "novel.show_tts_settings", "显示TTS设置"),
                           voiceOpen_ ? VpTone::primary : VpTone::onSurfaceVariant, 18);
  connect(tts, &QToolButton::clicked, this, [self] {
    if (self) self->setVoicePanelOpen(!self->voiceOpen_);
  });
  head->addWidget(tts);
  auto* edit = vpIconButton(this, editing_ ? QStringLiteral("voice_line_save") : QStringLiteral("voice_line_edit"),
                            editing_ ? QStringLiteral("check") : QStringLiteral("edit"),
                            editing_ ? vpTr(this, "common.save", "保存") : vpTr(this, "common.edit", "编辑"), VpTone::primary, 18);
  connect(edit, &QToolButton::clicked, this, [self] {
    if (!self) return;
    if (self->editing_) {
      (void)self->save();
    } else {
      self->setEditing(true);
    }
  });
  head->addWidget(edit);
  column_->addLayout(head);

  if (!editing_) {
    auto* body = vpText(this, line_.text, core::theme::TextRole::bodyMedium, VpTone::onSurface, 0);
    body->setObjectName(QStringLiteral("voice_line_text"));
    if (line_.isNarration()) {
      QFont italic = body->font();
      italic.setItalic(true);
      body->setFont(italic);
    }
    body->installEventFilter(this);
    column_->addWidget(body);
  } else {
    form_ = new QWidget(this);
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 4, 0, 0);
    form->setSpacing(8);
    auto* top = new QHBoxLayout;
    role = new RoleAutocomplete(projectId_, vpTr(this, "novel.add_role_prefix", "新增: "), form_);
    role->setPlaceholderText(vpTr(this, "novel.role", "角色"));
    role->setAccessibleName(vpTr(this, "novel.role", "角色"));
    role->setKnownRoles(roleOptions_);
    role->setText(roleText_);
    top->addWidget(role, 1);
    emotion = new QComboBox(form_);
    emotion->setObjectName(QStringLiteral("voice_line_emotion"));
    emotion->setAccessibleName(vpTr(this, "novel.emotion_label", "情感"));
    for (const auto e : kAllEmotions) {
      if (e != SpeechEmotion::unspecified) emotion->addItem(vpEmotionLabel(this, static_cast<int>(e)), static_cast<int>(e));
    }
    emotion->setCurrentIndex(emotionValue_ == SpeechEmotion::unspecified ? -1 : emotion->findData(static_cast<int>(emotionValue_)));
    top->addWidget(emotion);
    form->addLayout(top);
    emotionDescription = new core::widgets::AppTextField(form_);
    emotionDescription->setKey(QStringLiteral("voice_line_emotion_description"));
    emotionDescription->setLabel(vpTr(this, "novel.emotion_description", "情感描述"));
    emotionDescription->setText(descriptionText_);
    form->addWidget(emotionDescription);
    text = new QPlainTextEdit(form_);
    text->setObjectName(QStringLiteral("voice_line_text_edit"));
    text->setAccessibleName(vpTr(this, "novel.line_text", "台词文本"));
    text->setPlaceholderText(vpTr(this, "novel.line_text", "台词文本"));
    text->setPlainText(textText_);
    text->setFixedHeight(text->fontMetrics().lineSpacing() * 3 + 16);
    form->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = vpButton(form_, QStringLiteral("voice_line_edit_cancel"), vpTr(this, "common.cancel", "取消"), {}, "text");
    connect(cancel, &QPushButton::clicked, this, [self] {
      if (self) self->cancelEdit();
    });
    buttons->addWidget(cancel);
    auto* saveButton = vpButton(form_, QStringLiteral("voice_line_edit_save"), vpTr(this, "common.save", "保存"), {}, "filled");
    saveButton->setEnabled(!saving_);
    connect(saveButton, &QPushButton::clicked, this, [self] {
      if (self) (void)self->save();
    });
    buttons->addWidget(saveButton);
    form->addLayout(buttons);
    column_->addWidget(form_);
  }
  if (voiceOpen_) {
    panel_ = new LineTtsPanel(line_.ttsVoiceId, line_.ttsLanguageCode, line_.ttsSpeed, line_.ttsVolume, line_.ttsPitch,
                              [self](LineTtsValues values) {
                                if (self) (void)self->saveTts(std::move(values));
                              },
                              this);
    column_->addWidget(panel_);
  }
  if (!line_.errorMessage.isEmpty()) {
    column_->addWidget(vpText(this, line_.errorMessage, core::theme::TextRole::bodySmall, VpTone::error));
  }
}

bool LineEditorTile::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && !editing_) {
    setEditing(true);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

QCoro::Task<void> LineEditorTile::save() {
  if (saving_ || form_ == nullptr) co_return;
  QPointer<LineEditorTile> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  LineChanges changes;
  const QString newRole = core::utils::trimmed(role->text());
  const QString newText = text->toPlainText();
  const QString newDescription = core::utils::trimmed(emotionDescription->text());
  const auto newEmotion =
      emotion->currentIndex() < 0 ? emotionValue_ : static_cast<SpeechEmotion>(emotion->currentData().toInt());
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
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(vpTr(self, "novel.save_failed", "保存失败: {error}", {{"error", vpFailureText(self, failure)}}));
    }
    co_return;
  }
  editing_ = false;
  rebuild();
  if (onReload_) onReload_();
}

QCoro::Task<void> LineEditorTile::saveTts(LineTtsValues values) {
  QPointer<LineEditorTile> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  LineChanges changes;
  changes.ttsVoiceId = values.voiceId;
  changes.ttsLanguageCode = values.languageCode;
  changes.ttsSpeed = values.speed;
  changes.ttsVolume = values.volume;
  changes.ttsPitch = values.pitch;
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)->updateLine(line_.id, changes);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    if (auto* feedback = vpFeedback(self)) {
      feedback->error(vpTr(self, "novel.save_failed", "保存失败: {error}", {{"error", vpFailureText(self, failure)}}));
    }
    co_return;
  }
  if (onReload_) onReload_();
}

}  // namespace features::voice_production

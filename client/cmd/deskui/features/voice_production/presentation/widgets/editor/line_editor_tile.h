#pragma once

// One line in the editor's edit mode: its facts and buttons, its text or an edit form in place,
// its own voice settings and its error. Saving sends only what changed. A reload that brings the
// same line keeps the edits, the cursor and the focus; another line replaces them. The form and
// the voice panel are made when first opened and then shown or hidden.

#include "features/voice_production/domain/models/voice_production_models.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class AppTextField;
class ElidedText;
class ThemedIcon;
}

namespace features::voice_production {

class RoleAutocomplete;

class LineEditorTile final : public QFrame {
  Q_OBJECT

 public:
  LineEditorTile(DialogueLine line, QString projectId, QStringList roleOptions, std::function<void()> onReload,
                 QWidget* parent = nullptr);

  // The page's update: the same id keeps the edits and flags, another id starts over.
  void setLine(DialogueLine line, QStringList roleOptions);
  [[nodiscard]] const DialogueLine& line() const { return line_; }
  [[nodiscard]] bool isEditing() const { return editing_; }
  [[nodiscard]] bool isVoicePanelOpen() const { return voiceOpen_; }
  void setEditing(bool editing);
  void setVoicePanelOpen(bool open);
  void cancelEdit();
  QCoro::Task<void> save();
  // Through the line's voice store, which outlives the tile: one write at a time, values set
  // meanwhile go next. A voice not kept leaves the panel, which shows the stored one again, and is
  // told, also once the tile is gone.
  QCoro::Task<void> saveTts(LineTtsValues values);

  RoleAutocomplete* role = nullptr;
  QComboBox* emotion = nullptr;
  core::widgets::AppTextField* emotionDescription = nullptr;
  QPlainTextEdit* text = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initFrom(const DialogueLine& line);
  [[nodiscard]] LineVoiceKey voiceKey() const;
  // What the line's store shows for its voice (what the user set while a write is out), the line
  // as listed when the store holds nothing newer. A panel is made from it and follows it.
  [[nodiscard]] LineVoice storedVoice() const;
  void showVoice(const LineVoice& voice);
  // Sets what the line shows on the widgets it has.
  void refresh();
  void ensureForm();
  // The form's fields from the kept values.
  void fillForm();

  DialogueLine line_;
  QString projectId_;
  QStringList roleOptions_;
  std::function<void()> onReload_;
  SpeechEmotion emotionValue_ = SpeechEmotion::neutral;
  QString roleText_;
  QString descriptionText_;
  QString textText_;
  bool editing_ = false;
  bool voiceOpen_ = false;
  bool saving_ = false;
  QVBoxLayout* column_;
  QHBoxLayout* head_ = nullptr;
  core::widgets::ElidedText* sequence_ = nullptr;
  QLabel* roleChip_ = nullptr;
  core::widgets::ElidedText* emotionText_ = nullptr;
  core::widgets::ElidedText* description_ = nullptr;
  int headStretch_ = 0;  // the spacer that takes the room a description leaves
  QLabel* voice_ = nullptr;
  core::widgets::ThemedIcon* status_ = nullptr;
  core::widgets::ElidedText* duration_ = nullptr;
  QToolButton* tts_ = nullptr;
  QToolButton* edit_ = nullptr;
  core::widgets::ElidedText* body_ = nullptr;
  QWidget* form_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QStringList formRoles_;  // what the role field suggests from
  LineTtsPanel* panel_ = nullptr;
  // The voice values the panel last showed from the line.
  QString panelValues_;
  core::widgets::ElidedText* error_ = nullptr;
};

}  // namespace features::voice_production

#pragma once

// One line of the transcript: time, the speaker's colour bar and name, the sequence number, the
// text (typed out behind a blinking cursor while it is recognised), its translation, and the copy
// and edit actions of a final line. What a line is doing (editing, the typed text, how much of a
// partial text is shown) belongs to its utterance, not to the widget: the list keeps it by
// utterance id, so a widget that shows another line never carries it over.

#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace core::widgets {
class OutsideTextLabel;
class ProgressRing;
}

namespace features::meeting {

struct UtteranceTileState final {
  bool editing = false;
  QString editText;
  int visibleLength = 0;
  bool typing = false;
};

struct UtteranceTileActions final {
  // Answers whether the node agent took the new text.
  std::function<QCoro::Task<bool>(QString utteranceId, QString text)> onEdit;
  std::function<void(const QString& text)> onCopy;
  // The line changed its height (edit opened or closed, text typed on).
  std::function<void()> onResized;
};

class UtteranceTile final : public QWidget {
 public:
  UtteranceTile(UtteranceTileActions actions, QWidget* parent = nullptr);
  ~UtteranceTile() override;

  // A new item for the line, with the state of its utterance.
  void setItem(const UtteranceItem& item, std::shared_ptr<UtteranceTileState> state);
  void applyTexts(const MeetingTable& table);
  [[nodiscard]] const UtteranceItem& item() const { return item_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 private:
  void setupHeader(QWidget* column);
  void setupBody(QWidget* column);
  void setupActions();
  void refresh();
  void startTyping();
  void stopTyping();
  void tick();
  QCoro::Task<void> confirmEdit();

  UtteranceTileActions actions_;
  UtteranceItem item_;
  std::shared_ptr<UtteranceTileState> state_ = std::make_shared<UtteranceTileState>();
  MeetingTable table_;
  QLabel* time_ = nullptr;
  QWidget* bar_ = nullptr;
  QLabel* speaker_ = nullptr;
  QLabel* sequence_ = nullptr;
  QLabel* edited_ = nullptr;
  core::widgets::ProgressRing* partialSpinner_ = nullptr;
  core::widgets::ProgressRing* speakerSpinner_ = nullptr;
  QLabel* speakerUnavailable_ = nullptr;
  core::widgets::OutsideTextLabel* text_ = nullptr;
  QLabel* cursor_ = nullptr;
  QHBoxLayout* textRow_ = nullptr;
  QGraphicsOpacityEffect* cursorOpacity_ = nullptr;
  QPropertyAnimation* blink_ = nullptr;
  QWidget* translationRow_ = nullptr;
  core::widgets::ProgressRing* translationSpinner_ = nullptr;
  core::widgets::OutsideTextLabel* translation_ = nullptr;
  QWidget* editor_ = nullptr;
  QPlainTextEdit* editField_ = nullptr;
  QToolButton* confirm_ = nullptr;
  QToolButton* cancel_ = nullptr;
  QWidget* actionsColumn_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* edit_ = nullptr;
  core::async::Timer typewriter_;
  bool confirming_ = false;
  QString styledColour_;
  QString styledHint_;
  bool shownPartial_ = false;
  bool styledOnce_ = false;
};

// "meeting_utterance_" + the id's slug + suffix.
[[nodiscard]] QString meetingUtteranceKey(const QString& utteranceId, const char* suffix);

}  // namespace features::meeting

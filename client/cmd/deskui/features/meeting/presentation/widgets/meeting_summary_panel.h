#pragma once

// The summary under a meeting's transcript: the stored summary, a generation streamed in pieces by
// the node agent's default model (style and custom prompt), local editing, copy, and the export
// menu. The page gives every meeting a panel of its own; a request for a summary reaches a panel
// that already exists too.

#include "core/async/stream.h"
#include "core/state/consumer.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <QCoro/QCoroTask>
#include <QToolButton>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace core::widgets {
class BusyButton;
class OutsideMarkdownBrowser;
}

namespace features::meeting {

class MeetingExportButton final : public QToolButton {
 public:
  explicit MeetingExportButton(QWidget* parent = nullptr);
  void setMeetingId(std::optional<QString> meetingId);
  void applyTexts();
  QCoro::Task<void> exportAs(QString menuValue);

 private:
  std::optional<QString> meetingId_;
};

// The format a menu value asks for; anything unknown is plain text.
[[nodiscard]] MeetingExportFormat meetingExportFormat(const QString& menuValue);

class MeetingSummaryPanel final : public core::state::ConsumerWidget {
 public:
  explicit MeetingSummaryPanel(bool autoGenerate, QWidget* parent = nullptr);
  ~MeetingSummaryPanel() override;

  [[nodiscard]] bool isGenerating() const { return generating_; }
  [[nodiscard]] QString summaryText() const;
  QCoro::Task<void> generate();

 protected:
  void updateView() override;
  void attachedToScope() override;
  void resizeEvent(QResizeEvent* event) override;
  // As narrow as the narrow toolbar: the panel arranges it by the width it is given.
  [[nodiscard]] QSize minimumSizeHint() const override;

 private:
  void setupToolbar();
  void setupPromptBar();
  void setupContent();
  void syncSummaryFromMeeting(const std::optional<QString>& meetingId);
  // Every ending of a generation (its last piece, the stream's end, an error event or a failed
  // stream) keeps what arrived.
  void endGeneration();
  void applyPlaceholder(const core::state::AsyncValue<MeetingCapabilities>& caps);
  void copy();
  void applyState();

  bool autoGenerate_;
  bool generating_ = false;
  // Awaiting the capabilities or the lines before a generation.
  bool preparing_ = false;
  bool editing_ = false;
  SummaryStyle style_ = SummaryStyle::detailed;
  std::optional<QString> syncedMeetingId_;
  bool synced_ = false;
  std::optional<int> seenRequests_;
  core::async::Subscription subscription_;
  QWidget* toolbar_ = nullptr;
  QBoxLayout* toolbarLayout_ = nullptr;
  QLabel* title_ = nullptr;
  QComboBox* styleMenu_ = nullptr;
  core::widgets::BusyButton* generate_ = nullptr;
  QToolButton* editToggle_ = nullptr;
  QPushButton* copy_ = nullptr;
  MeetingExportButton* export_ = nullptr;
  QLineEdit* prompt_ = nullptr;
  QStackedLayout* contentStack_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;  // the text as written, for editing
  // The minutes as their Markdown reads (headings, lists, emphasis); nothing in them is loaded.
  core::widgets::OutsideMarkdownBrowser* rendered_ = nullptr;
  QTimer* renderLater_ = nullptr;
  // The text itself, as the model wrote it (copied and edited so).
  QString text_;
  // The last generation ended without any text: the placeholder says so.
  bool broughtNothing_ = false;
  // The running generation; events of an earlier one are dropped.
  int generation_ = 0;
  bool shownEditing_ = false;
  void showText();
  void appendText(const QString& delta);
  void renderText();
  [[nodiscard]] QWidget* textView() const;
  QWidget* placeholder_ = nullptr;
  QLabel* placeholderMain_ = nullptr;
  QLabel* placeholderHint_ = nullptr;
};

}  // namespace features::meeting

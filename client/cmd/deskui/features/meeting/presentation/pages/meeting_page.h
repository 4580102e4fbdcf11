#pragma once

// The meeting page: signed out, a sign-in prompt; blocked (node agent unreachable, session
// expired), the blocked view with a retry; else the meeting list beside the selected meeting's
// header, transcript, summary and recording bar. While a recording runs behind a prompt or a
// block, a banner keeps the microphone closable.

#include "core/state/consumer.h"
#include "features/meeting/presentation/meeting_page_factory.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace core::access {
class PermissionBlockedView;
struct AccessBlock;
}

namespace features::meeting {

class MeetingListPanel;
class MeetingSummaryPanel;
class RecordingControls;
class UtteranceList;

class MeetingPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit MeetingPage(QWidget* parent = nullptr);
  explicit MeetingPage(MeetingPageParts parts, QWidget* parent = nullptr);
  ~MeetingPage() override;

  [[nodiscard]] UtteranceList* transcript() const { return transcript_; }
  [[nodiscard]] MeetingSummaryPanel* summaryPanel() const { return summary_; }
  [[nodiscard]] RecordingControls* recordingControls() const { return controls_; }
  [[nodiscard]] bool drawerOpen() const;
  void showCreateDialog();
  // The side list goes below 600: the page is never held wider by it.
  [[nodiscard]] QSize minimumSizeHint() const override;
  void openSpeakerManagement();

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupSafetyBanner();
  void setupBody();
  void ensureMain();
  QWidget* buildListHeader(QWidget* parent, const QString& suffix);
  QWidget* buildEmptyState(QWidget* parent);
  QWidget* buildDetailHeader(QWidget* parent);
  void showBlock(const std::optional<core::access::AccessBlock>& block);
  void applyLayout(bool compact, bool hasSelection, bool showList);
  void applySummary(const std::optional<QString>& selected, bool visible, bool autoGenerate);
  void setDrawerOpen(bool open);

  MeetingPageParts parts_;
  QWidget* safety_ = nullptr;
  QLabel* safetyText_ = nullptr;
  QPushButton* emergencyStop_ = nullptr;
  QStackedLayout* body_ = nullptr;
  QPointer<QWidget> signedOut_;
  QString signedOutName_;
  QWidget* blockedHolder_ = nullptr;
  core::access::PermissionBlockedView* blocked_ = nullptr;
  QWidget* main_ = nullptr;
  QWidget* side_ = nullptr;
  QWidget* sideDivider_ = nullptr;
  QStackedLayout* detail_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* compactList_ = nullptr;
  QWidget* meetingView_ = nullptr;
  QVBoxLayout* meetingColumn_ = nullptr;
  QToolButton* toggleList_ = nullptr;
  QLabel* recordingDot_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  QToolButton* speakers_ = nullptr;
  QToolButton* toggleSummary_ = nullptr;
  UtteranceList* transcript_ = nullptr;
  MeetingSummaryPanel* summary_ = nullptr;
  std::optional<QString> summaryFor_;
  RecordingControls* controls_ = nullptr;
  QWidget* drawer_ = nullptr;
  QWidget* scrim_ = nullptr;
  bool compact_ = false;
  std::optional<QString> shownBlockKey_;
};

}  // namespace features::meeting

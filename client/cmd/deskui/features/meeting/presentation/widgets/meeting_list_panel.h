#pragma once

// The meeting list: placeholders while it loads, the error with a retry, the empty state, or the
// meetings with their status, creation time and length; paging as it scrolls, selection and
// deletion (never of the meeting being recorded).

#include "core/state/consumer.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QCoro/QCoroTask>
#include <QFrame>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace features::meeting {

// The creation time as a tile shows it, in local time: the clock today, "昨天", "{days}天前"
// within a week, else month/day.
[[nodiscard]] QString meetingDateText(const QWidget* context, const QDateTime& createdAt, const QDateTime& now);

class MeetingListTile final : public QFrame {
 public:
  MeetingListTile(const MeetingInfo& meeting, bool selected, std::function<void()> onTap, std::function<void()> onDelete,
                  QWidget* parent = nullptr);
  [[nodiscard]] const MeetingInfo& meeting() const { return meeting_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MeetingInfo meeting_;
  std::function<void()> onTap_;
};

class MeetingListPanel final : public core::state::ConsumerWidget {
 public:
  explicit MeetingListPanel(QWidget* parent = nullptr);

  QCoro::Task<void> confirmDelete(MeetingInfo meeting);

 protected:
  void updateView() override;

 private:
  void rebuildTiles(const QList<MeetingInfo>& meetings, const std::optional<QString>& selected, bool hasMore);
  void onScrolled();

  QStackedLayout* stack_ = nullptr;
  QWidget* skeleton_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QVBoxLayout* tiles_ = nullptr;
  QList<MeetingInfo> shown_;
  std::optional<QString> shownSelected_;
  bool shownMore_ = false;
};

}  // namespace features::meeting

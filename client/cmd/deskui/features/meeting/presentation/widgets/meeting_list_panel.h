#pragma once

// The meeting list: placeholders while it loads, the error with a retry, the empty state, or the
// meetings with their status, creation time and length; paging as it scrolls, selection and
// deletion (never of the meeting being recorded).

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QCoro/QCoroTask>
#include <QFrame>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::meeting {

// The creation time as a tile shows it, in local time: the clock today, "昨天", "{days}天前"
// within a week, else month/day.
[[nodiscard]] QString meetingDateText(const QWidget* context, const QDateTime& createdAt, const QDateTime& now);

// One meeting of the list; made once per meeting id and shown again when the meeting changes.
class MeetingListTile final : public QFrame {
  Q_OBJECT

 public:
  MeetingListTile(std::function<void(const MeetingInfo&)> onTap, std::function<void(const MeetingInfo&)> onDelete,
                  QWidget* parent = nullptr);
  void show(const MeetingInfo& meeting, bool selected);
  [[nodiscard]] const MeetingInfo& meeting() const { return meeting_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MeetingInfo meeting_;
  std::optional<bool> selected_;
  std::function<void(const MeetingInfo&)> onTap_;
  QLabel* icon_ = nullptr;
  std::optional<MeetingStatus> iconStatus_;
  core::widgets::ElidedText* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

class MeetingListPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit MeetingListPanel(QWidget* parent = nullptr);

  QCoro::Task<void> confirmDelete(MeetingInfo meeting);

 protected:
  void updateView() override;

 private:
  void showTiles(const QList<MeetingInfo>& meetings, const std::optional<QString>& selected, bool hasMore);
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
  std::unique_ptr<core::widgets::KeyedRowList<MeetingListTile>> rows_;
  QWidget* more_ = nullptr;
  QList<MeetingInfo> shown_;
  std::optional<QString> shownSelected_;
  bool shownMore_ = false;
};

}  // namespace features::meeting

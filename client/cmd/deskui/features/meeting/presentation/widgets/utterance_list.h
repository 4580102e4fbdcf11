#pragma once

// The transcript of the selected meeting: placeholders while it loads, the error with a retry,
// the empty state, or a toolbar above the scrolling lines. Lines are built only while they are in
// or near the viewport; a new publication re-lays out only the chunks that changed, so a live line
// costs the same at the end of a long meeting as at its start. The view follows the newest line
// while the reader stays at the bottom and keeps the reader's place when earlier lines load above.

#include "core/state/consumer.h"
#include "features/meeting/domain/models/utterance_rows.h"
#include "features/meeting/presentation/widgets/utterance_tile.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QPropertyAnimation>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace features::meeting {

class UtteranceListView final : public QAbstractScrollArea {
 public:
  explicit UtteranceListView(QWidget* parent = nullptr);
  ~UtteranceListView() override;

  void setActions(UtteranceTileActions actions) { actions_ = std::move(actions); }
  void setTexts(const MeetingTable& table);
  void setRows(const UtteranceRows& rows);
  [[nodiscard]] const UtteranceRows& rows() const { return rows_; }
  [[nodiscard]] int builtTiles() const { return static_cast<int>(live_.size()); }
  [[nodiscard]] UtteranceTile* tileOf(const QString& utteranceId) const { return live_.value(utteranceId, nullptr); }
  [[nodiscard]] bool following() const { return follow_; }
  void scrollToBottom(bool animated);
  // Called when the reader nears the top; the list asks for earlier lines.
  std::function<void()> onNearTop;
  std::function<void(bool following)> onFollowChanged;
  // The next rows that arrive keep the lines on screen where they are (earlier lines load above).
  void keepAnchorOnNextRows() { anchorPending_ = true; }
  void cancelAnchor() { anchorPending_ = false; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Row {
    int height = 0;
    bool measured = false;
  };
  [[nodiscard]] int estimateHeight(const UtteranceItem& item) const;
  [[nodiscard]] std::shared_ptr<UtteranceTileState> stateOf(const QString& utteranceId);
  void recomputeOffsets(int from);
  void updateScrollRange();
  void layoutRows();
  void measure(int row, UtteranceTile* tile);
  void onScrolled();

  UtteranceRows rows_;
  std::vector<Row> heights_;
  std::vector<int> offsets_;
  QHash<QString, UtteranceTile*> live_;
  QList<UtteranceTile*> spare_;
  // The state of every line that was ever built, by utterance id.
  QHash<QString, std::shared_ptr<UtteranceTileState>> states_;
  UtteranceTileActions actions_;
  MeetingTable table_;
  int layoutWidth_ = 0;
  bool inLayout_ = false;
  bool follow_ = true;
  bool autoScrolling_ = false;
  bool textsSet_ = false;
  bool anchorPending_ = false;
  QPointer<QPropertyAnimation> scroll_;
};

class UtteranceList final : public core::state::ConsumerWidget {
 public:
  explicit UtteranceList(QWidget* parent = nullptr);
  ~UtteranceList() override;

  [[nodiscard]] UtteranceListView* view() const { return view_; }
  // The text that copy-all puts on the clipboard: one line per final item.
  [[nodiscard]] static QString copyAllText(const UtteranceRows& rows);

 protected:
  void updateView() override;
  void attachedToScope() override;

 private:
  void setupPanels();
  static QCoro::Task<bool> editLine(QPointer<UtteranceList> self, QString id, QString text);
  void setupToolbar(QWidget* content);
  QCoro::Task<void> loadMoreKeepingAnchor();
  void copyAll();
  void copyLine(const QString& text);

  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* copyAll_ = nullptr;
  QPushButton* bottom_ = nullptr;
  UtteranceListView* view_ = nullptr;
  core::async::Subscription inserted_;
  bool loadingMore_ = false;
  std::optional<QString> shownMeeting_;
};

}  // namespace features::meeting

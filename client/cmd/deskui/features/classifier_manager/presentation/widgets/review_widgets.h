#pragma once

// The review queue of shared categories: the panel (newest first, pull to refresh through its
// button), the tile of one item and the detail dialog where the user approves or rejects it. The
// panel opens the review it is given once per distinct id.

#include <QString>
#include <optional>

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/value_slot.h"
#include "features/classifier_manager/domain/classifier_models.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace features::classifier_manager {

// "2024-03-05 09:07" from the time's own calendar fields (UTC for a time the node agent sent).
[[nodiscard]] QString reviewTimeText(const QDateTime& time);

class ReviewTile;

class ReviewItemPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ReviewItemPanel(std::optional<QString> reviewId, QWidget* parent = nullptr);
  void setReviewId(std::optional<QString> reviewId);
  [[nodiscard]] const std::optional<QString>& openedReviewId() const { return openedReviewId_; }

 protected:
  void updateView() override;

 private:
  void maybeOpenInitialReview();
  QCoro::Task<> openInitial(QString id);
  void openReview(const ReviewItem& item);

  std::optional<QString> reviewId_;
  std::optional<QString> openedReviewId_;
  enum class Kind { loading, failed };
  std::optional<core::widgets::ValueSlot<Kind>> state_;
  QScrollArea* list_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  std::optional<core::widgets::KeyedRowList<ReviewTile>> tiles_;
};

class ReviewDetailContent final : public QWidget {
  Q_OBJECT

 public:
  ReviewDetailContent(ReviewItem item, QWidget* context, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }
  [[nodiscard]] QPushButton* rejectButton() const { return reject_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QLabel* resultLabel() const { return result_; }
  [[nodiscard]] bool voting() const { return voting_; }

 private:
  void vote(bool approve);
  void showDecided(bool approve);

  ReviewItem item_;
  QWidget* context_;
  QPushButton* approve_ = nullptr;
  QPushButton* reject_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* result_ = nullptr;
  bool voting_ = false;
};

void showReviewDetailDialog(QWidget* context, const ReviewItem& item);

}  // namespace features::classifier_manager

#pragma once

// The classifier's state: the user's categories (changed in place by add, edit and removal, loaded
// again only on retry) and the review queue (newest first, one item per review id). Both are the
// signed-in user's: they belong to the session, and an action asked while signed out is refused.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/classifier_manager/domain/classifier_gateway.h"
#include "features/classifier_manager/domain/classifier_models.h"

namespace features::classifier_manager {

// The gateway every state holder of the classifier reaches (tests put one on their own connector).
extern const core::state::Provider<ClassifierGateway*> classifierServiceProvider;

// The text of a key for a state holder: the table read once, else the fallback.
[[nodiscard]] QString classifierText(core::state::Ref& ref, const QString& key, const QString& fallback,
                                     const core::i18n::I18nArgs& args = {});

// The user-facing text of a classifier failure: its public message (a refusal, a plain failure,
// reads as the generic one).
[[nodiscard]] QString classifierFailureText(const std::exception_ptr& failure);

class ClassifierListNotifier final : public core::state::AsyncNotifier<QList<CategoryEntry>> {
 public:
  QCoro::Task<QList<CategoryEntry>> build() override;
  QCoro::Task<> addCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts, bool share);
  // An edit is a removal and a new submission of the listed category that is the same category as
  // `original` (CategoryNotListed, before any call, when none is). When the submission fails after
  // the removal went through, the old category is submitted again so that it is not lost; if that
  // fails too the list is loaded again and CategoryEditLost carries the submission's failure.
  QCoro::Task<> updateCategory(EmbeddingModelRef model, CategoryEntry original, QList<LabelNode> labels,
                               QStringList sampleTexts, bool share);
  // Drops locally every entry that shares a label code, whatever its embedding model.
  QCoro::Task<> removeCategory(EmbeddingModelRef model, QStringList labelCodes);
  void sessionEnded() override { entries_.clear(); }

 private:
  void publish();
  QList<CategoryEntry> entries_;
};

extern const core::state::AsyncNotifierProvider<ClassifierListNotifier> classifierListProvider;

class ReviewItemsNotifier final : public core::state::AsyncNotifier<QList<ReviewItem>> {
 public:
  QCoro::Task<QList<ReviewItem>> build() override;
  QCoro::Task<> refresh();
  // From the list when it holds the id; else fetched, added and published.
  QCoro::Task<ReviewItem> getById(QString reviewId);
  // On success the item leaves the list at once.
  QCoro::Task<> vote(bool approve, ReviewItem item);
  void sessionEnded() override { itemsById_.clear(); }

  // The items newest first; equal times keep their order.
  [[nodiscard]] static QList<ReviewItem> sortedItems(const QList<QPair<QString, ReviewItem>>& items);

 private:
  // Takes the items only while `number` is the newest read: a read overtaken by a newer one or by
  // a vote (which the earlier read may not reflect) changes nothing.
  QCoro::Task<QList<ReviewItem>> load(int number);
  void put(const ReviewItem& item);
  [[nodiscard]] QList<ReviewItem> sorted() const;
  QList<QPair<QString, ReviewItem>> itemsById_;
  int loadNumber_ = 0;
};

extern const core::state::AsyncNotifierProvider<ReviewItemsNotifier> reviewItemsProvider;

}  // namespace features::classifier_manager

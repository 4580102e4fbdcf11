/*
 * Holds the user's categories and the review queue, and changes both through the gateway from
 * classifierServiceProvider. An action awaits the service first and only then alters its local
 * list and publishes it, so a failed call leaves the shown list alone, except when an edit loses
 * the old category. Since a notifier may be gone or a newer load started by the time a reply
 * arrives, actions check a token after awaiting, and review loads also compare a running number.
 */
#include "features/classifier_manager/presentation/providers/classifier_providers.h"

#include <algorithm>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/session_scope.h"

namespace features::classifier_manager {

// The language is read at the time of the call, so a text already stored, such as a form message,
// keeps the language it was made in.
QString classifierText(core::state::Ref& ref, const QString& key, const QString& fallback,
                       const core::i18n::I18nArgs& args) {
  return core::i18n::tr(ref.read(core::i18n::effectiveI18nProvider), key, fallback, args);
}

QString classifierFailureText(const std::exception_ptr& failure) { return core::services::publicErrorMessage(failure); }

namespace {

// What an action asked while signed out meets: the refusal the node agent would give, with no call.
void requireSession(bool signedIn) {
  // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call.
  if (!signedIn) std::rethrow_exception(core::services::signedOutFailure());
}

}  // namespace

QCoro::Task<QList<CategoryEntry>> ClassifierListNotifier::build() {
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  auto entries = co_await service->listMyCategories();
  // Only a build that is still current may replace the working list, which the actions below edit
  // and publish.
  if (alive.isCurrent()) entries_ = entries;
  co_return entries;
}

void ClassifierListNotifier::publish() { setState(core::state::AsyncValue<QList<CategoryEntry>>::data(entries_)); }

QCoro::Task<> ClassifierListNotifier::addCategory(EmbeddingModelRef model, QList<LabelNode> labels,
                                                  QStringList sampleTexts, bool share) {
  requireSession(signedIn());
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  co_await service->submitCategory(model, labels, sampleTexts, share);
  if (!alive.isAlive()) {
    co_return;
  }
  // The entry is built from what was sent; the list is not read again.
  entries_.append(CategoryEntry{labels, sampleTexts, model, share});
  publish();
}

QCoro::Task<> ClassifierListNotifier::updateCategory(EmbeddingModelRef model, CategoryEntry original,
                                                     QList<LabelNode> labels, QStringList sampleTexts, bool share) {
  // By identity, not position: a reload meanwhile may have put another category where this one was.
  const auto at = std::find_if(entries_.cbegin(), entries_.cend(),
                               [&](const CategoryEntry& entry) { return entry.isSameCategory(original); });
  // Checked before any call, so nothing has been removed or sent when this is thrown.
  if (at == entries_.cend()) {
    throw CategoryNotListed();
  }
  requireSession(signedIn());
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  // A copy, because the list can change during the awaits below and leave the iterator dangling;
  // the copy is also what gets restored.
  const CategoryEntry old = *at;
  const QStringList oldCodes = old.labelCodes();
  // The old category is removed before the new one is sent. Without codes there is nothing to
  // remove, and so nothing to restore later.
  if (!oldCodes.isEmpty()) {
    co_await service->removeCategory(old.embeddingModel, oldCodes);
  }
  // The failure is kept in a variable because C++ does not allow co_await inside a catch handler,
  // and restoring needs one.
  std::exception_ptr failure;
  try {
    co_await service->submitCategory(model, labels, sampleTexts, share);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!oldCodes.isEmpty()) {
      bool restored = false;
      try {
        co_await service->submitCategory(old.embeddingModel, old.labels, old.sampleTexts, old.shared);
        restored = true;
      } catch (...) {
        // Not restored: the provider reads again below and shows what the node agent holds.
      }
      if (!restored) {
        if (alive.isAlive()) {
          // Gone on the node agent: no later edit may find it here while the list is read again.
          entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                        [&](const CategoryEntry& entry) { return entry.isSameCategory(old); }),
                         entries_.end());
          ref().invalidateSelf();
        }
        throw CategoryEditLost(failure);
      }
    }
    // Reached when the old category was put back or had never been removed: the local list still
    // holds it, so the original failure is all there is to report.
    std::rethrow_exception(failure);
  }
  if (!alive.isAlive()) {
    co_return;
  }
  const CategoryEntry updated{labels, sampleTexts, model, share};
  // Searched anew, since a reload during the awaits may have moved or dropped the old entry; if it
  // is gone, the updated one goes to the end.
  const auto still = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const CategoryEntry& entry) { return entry.isSameCategory(old); });
  if (still != entries_.end()) {
    *still = updated;
  } else {
    entries_.append(updated);
  }
  publish();
}

QCoro::Task<> ClassifierListNotifier::removeCategory(EmbeddingModelRef model, QStringList labelCodes) {
  requireSession(signedIn());
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  co_await service->removeCategory(model, labelCodes);
  if (!alive.isAlive()) {
    co_return;
  }
  // What the node agent removes is the codes, so every model's entry with one goes here too.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const CategoryEntry& entry) {
                                  // One shared code is enough: removing "a" drops an entry
                                  // labelled "a" and "b" as a whole.
                                  return std::any_of(entry.labels.begin(), entry.labels.end(), [&](const LabelNode& l) {
                                    return labelCodes.contains(l.code);
                                  });
                                }),
                 entries_.end());
  publish();
}

QList<ReviewItem> ReviewItemsNotifier::sortedItems(const QList<QPair<QString, ReviewItem>>& items) {
  QList<ReviewItem> list;
  list.reserve(items.size());
  for (const auto& [id, item] : items) {
    list.append(item);
  }
  // Newest first; items with equal times keep their stored order because the sort is stable.
  std::stable_sort(list.begin(), list.end(),
                   [](const ReviewItem& a, const ReviewItem& b) { return a.createdAt > b.createdAt; });
  return list;
}

QList<ReviewItem> ReviewItemsNotifier::sorted() const { return sortedItems(itemsById_); }

// Keeps one pair per review id. A known id is replaced where it stands, so with duplicates in a
// reply the last one wins at the first one's position.
void ReviewItemsNotifier::put(const ReviewItem& item) {
  for (auto& [id, existing] : itemsById_) {
    if (id == item.reviewId) {
      existing = item;
      return;
    }
  }
  itemsById_.append({item.reviewId, item});
}

QCoro::Task<QList<ReviewItem>> ReviewItemsNotifier::load(int number) {
  auto* service = ref().read(classifierServiceProvider);
  const auto items = co_await service->listReviewItems();
  // A reply overtaken by a newer load or a vote leaves the items alone, and the result is whatever
  // is held by then. Clearing happens after the await, so a failed call keeps the old items.
  if (number == loadNumber_) {
    itemsById_.clear();
    for (const auto& item : items) {
      put(item);
    }
  }
  co_return sorted();
}

QCoro::Task<QList<ReviewItem>> ReviewItemsNotifier::build() {
  const int number = ++loadNumber_;
  co_return co_await load(number);
}

QCoro::Task<> ReviewItemsNotifier::refresh() {
  // Unlike the other actions, a refresh while signed out ends quietly instead of throwing.
  if (!signedIn()) co_return;
  auto alive = token();
  const int number = ++loadNumber_;
  // The loading state carries the previous value, so the old items stay available during the
  // refresh.
  setState(core::state::AsyncValue<QList<ReviewItem>>::loading().copyWithPrevious(state(), true));
  // A named local, so the lambda and its captures live in this coroutine's frame until the load
  // has ended.
  auto work = [this, number] { return load(number); };
  auto next = co_await core::state::guard<QList<ReviewItem>>(work);
  if (alive.isAlive() && number == loadNumber_) {
    setState(next);
  }
}

// An item already held is returned without a call, even when signed out; one that is fetched joins
// the list and is published.
QCoro::Task<ReviewItem> ReviewItemsNotifier::getById(QString reviewId) {
  for (const auto& [id, item] : itemsById_) {
    if (id == reviewId) {
      co_return item;
    }
  }
  requireSession(signedIn());
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  const ReviewItem item = co_await service->getReviewItem(reviewId);
  if (alive.isAlive()) {
    put(item);
    setState(core::state::AsyncValue<QList<ReviewItem>>::data(sorted()));
  }
  co_return item;
}

QCoro::Task<> ReviewItemsNotifier::vote(bool approve, ReviewItem item) {
  requireSession(signedIn());
  auto alive = token();
  auto* service = ref().read(classifierServiceProvider);
  co_await service->voteReview(approve, item.reviewId);
  if (!alive.isAlive()) {
    co_return;
  }
  // Makes loads already under way stale, as their replies may still contain the voted item. If a
  // refresh runs as number 4, the vote makes it 5, and reply 4 then changes neither the items nor
  // the state.
  ++loadNumber_;
  itemsById_.erase(std::remove_if(itemsById_.begin(), itemsById_.end(),
                                  [&](const auto& pair) { return pair.first == item.reviewId; }),
                   itemsById_.end());
  setState(core::state::AsyncValue<QList<ReviewItem>>::data(sorted()));
}

}  // namespace features::classifier_manager

namespace features::classifier_manager {

const core::state::Provider<ClassifierGateway*> classifierServiceProvider(
    [](core::state::Ref&) { return &nodeAgentClassifierGateway(); }, {.name = "classifierServiceProvider"});

const core::state::AsyncNotifierProvider<ClassifierListNotifier> classifierListProvider(
    {.name = "classifierListProvider", .sessionScoped = true});

const core::state::AsyncNotifierProvider<ReviewItemsNotifier> reviewItemsProvider(
    {.name = "reviewItemsProvider", .sessionScoped = true});

}  // namespace features::classifier_manager

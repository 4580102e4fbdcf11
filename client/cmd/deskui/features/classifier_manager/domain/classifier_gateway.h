#pragma once

// What the classifier's state asks of the node agent: the user's categories and the review queue
// of shared ones, in the classifier's own records. A refusal is a ClassifierRefusal; other
// failures are the public failures.

#include "features/classifier_manager/domain/classifier_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace features::classifier_manager {

class ClassifierGateway {
 public:
  virtual ~ClassifierGateway() = default;
  virtual QCoro::Task<QList<CategoryEntry>> listMyCategories() = 0;
  virtual QCoro::Task<> submitCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts,
                                       bool share) = 0;
  virtual QCoro::Task<> removeCategory(EmbeddingModelRef model, QStringList labelCodes) = 0;
  virtual QCoro::Task<QList<ReviewItem>> listReviewItems() = 0;
  virtual QCoro::Task<ReviewItem> getReviewItem(QString reviewId) = 0;
  virtual QCoro::Task<> voteReview(bool approve, QString reviewId) = 0;
};

// The node agent's gateway (the data layer's).
[[nodiscard]] ClassifierGateway& nodeAgentClassifierGateway();

}  // namespace features::classifier_manager

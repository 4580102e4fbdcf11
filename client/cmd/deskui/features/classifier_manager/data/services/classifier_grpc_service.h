#pragma once

// The node agent's ClassifierService: the user's categories and the review queue of shared ones.
// Every call takes the connector's current channel; a transport failure becomes the public failure,
// an answer's error the common public failure, a refusal a ClassifierRefusal.

#include <QCoro/QCoroTask>

#include "core/services/base_grpc_service.h"
#include "features/classifier_manager/domain/classifier_gateway.h"
#include "features/classifier_manager/domain/classifier_models.h"

namespace features::classifier_manager {

inline constexpr std::chrono::seconds kClassifierSubmitDeadline{120};

class ClassifierGrpcService : public core::services::BaseGrpcService, public ClassifierGateway {
 public:
  explicit ClassifierGrpcService(core::connection::NodeAgentConnector& connector);
  ~ClassifierGrpcService() override = default;
  [[nodiscard]] static ClassifierGrpcService& instance();

  QCoro::Task<QList<CategoryEntry>> listMyCategories() override;
  QCoro::Task<> submitCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts,
                               bool share) override;
  QCoro::Task<> removeCategory(EmbeddingModelRef model, QStringList labelCodes) override;
  QCoro::Task<QList<ReviewItem>> listReviewItems() override;
  QCoro::Task<ReviewItem> getReviewItem(QString reviewId) override;
  QCoro::Task<> voteReview(bool approve, QString reviewId) override;

 private:
  void requireChannel() const;
};

}  // namespace features::classifier_manager

#pragma once

// The category form: labels, example texts, the embedding model and the share switch, checked and
// handed to the category list. Which embedding providers the classifier accepts, by backend and
// model name.

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_models.h"
#include "features/classifier_manager/domain/classifier_models.h"

namespace features::classifier_manager {

struct LabelFormState final {
  QString code;
  QString name;
  QString parentCode;
  int level = 1;
  // A new top-level label with a fresh UUID v4 code.
  [[nodiscard]] static LabelFormState create();
  [[nodiscard]] LabelFormState copyWith(QString nextName) const {
    LabelFormState next = *this;
    next.name = std::move(nextName);
    return next;
  }
  [[nodiscard]] bool isValid() const { return !code.trimmed().isEmpty() && !name.trimmed().isEmpty(); }
  [[nodiscard]] LabelNode toLabelNode() const { return {code.trimmed(), name.trimmed(), parentCode.trimmed(), level}; }
  bool operator==(const LabelFormState&) const = default;
};

struct CategoryFormState final {
  QList<LabelFormState> labels;
  QStringList sampleTexts;
  std::optional<EmbeddingModelRef> embeddingModel;
  bool shared = false;
  bool isSubmitting = false;
  std::optional<QString> errorMessage;
  [[nodiscard]] static CategoryFormState initial();
  bool operator==(const CategoryFormState&) const = default;
};

class CategoryFormNotifier final : public core::state::Notifier<CategoryFormState> {
 public:
  CategoryFormState build() override { return CategoryFormState::initial(); }
  void reset();
  void loadForEdit(const CategoryEntry& entry);
  void addLabel();
  void removeLabel(int index);
  void updateLabelName(int index, const QString& name);
  void addTextField();
  void removeTextField(int index);
  void updateTextField(int index, const QString& text);
  void setEmbeddingModel(const EmbeddingModelRef& model);
  void setShared(bool shared);
  // Checks, then adds (no original) or replaces the listed category that is the original; true on
  // success.
  QCoro::Task<bool> submit(std::optional<CategoryEntry> original);

 private:
  [[nodiscard]] QString submitFailureText(const std::exception_ptr& failure);
};

extern const core::state::NotifierProvider<CategoryFormNotifier> categoryFormProvider;

// The provider's model name trimmed and lower-cased, with the short names of the local E5 and
// Ollama models made whole.
[[nodiscard]] QString classifierModelId(const agent::ProviderDetail& provider);
[[nodiscard]] std::optional<int> classifierModelDimension(const agent::ProviderDetail& provider);
[[nodiscard]] QList<agent::ProviderDetail> classifierEmbeddingProviders(const QList<agent::ProviderDetail>& providers);
[[nodiscard]] QString classifierProviderLabel(const agent::ProviderDetail& provider);
[[nodiscard]] EmbeddingModelRef embeddingRefFromProvider(const agent::ProviderDetail& provider);

}  // namespace features::classifier_manager

#pragma once

// The model field of the edit provider dialog: the catalogue's available models as suggestions,
// a live status line, the time of the last discovery, refresh and cancel, and what the catalogue
// says of the model typed. While the form's connection settings differ from the saved ones the
// catalogue is not asked at all: it describes the saved configuration only.

#include "core/state/consumer.h"
#include "features/agent/settings/presentation/providers/provider_model_catalog.h"

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::agent {

class ModelCapabilityDetails;
class ProviderModelField;

// The word after "settings.provider.discovery." for the field's status line.
[[nodiscard]] QString providerCatalogStatusWord(bool savedConfigurationMatches, const ModelCatalogState& state);

class ProviderCatalogField final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  ProviderCatalogField(QString providerId, QString initialModel, QWidget* parent = nullptr);

  void setSavedConfigurationMatches(bool matches);
  [[nodiscard]] QString text() const;
  void setError(const QString& message);
  [[nodiscard]] ProviderModelField* field() const { return field_; }

 protected:
  void updateView() override;

 private:
  void showDetails();

  QString providerId_;
  bool matches_ = true;
  QList<ProviderModelCatalogEntry> models_;
  ProviderModelField* field_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* lastSuccess_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* cancel_ = nullptr;
  ModelCapabilityDetails* details_ = nullptr;
};

}  // namespace features::agent

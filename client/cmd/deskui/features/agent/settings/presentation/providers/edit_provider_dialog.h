#pragma once

// The dialog that changes a stored AI provider. It only collects and checks the values; saving
// goes through the handler its opener gives. The stored API key is never shown: an empty key
// field keeps it, and the endpoint's authority may then not change unless a new key is typed.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/agent/settings/presentation/providers/provider_settings_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class ModelToolCapabilityEditor;
class ProviderFormField;
class ProviderValidationReportCard;
class ProviderCatalogField;

// What the dialog hands to its save handler: trimmed texts (empty stays empty), the capabilities
// in the order chosen, and the manual tool facts when the override is on.
struct EditProviderValues final {
  QString name;
  QString alias;
  QList<ProviderCapability> capabilities;
  QString modelName;
  QString apiEndpoint;
  QString apiKey;
  QString serviceRegion;
  QString credentialId;
  std::optional<ModelToolCapabilityFacts> manualToolCapabilityOverride;
};
using EditProviderSave = std::function<QCoro::Task<ProviderMutationResult>(EditProviderValues)>;

// Whether the connection settings in the form still equal the saved ones: endpoint, region and
// credential id compared trimmed, and nothing at all typed into the key field.
[[nodiscard]] bool providerSavedConfigurationMatches(const ProviderDetail& provider, const QString& endpoint,
                                                     const QString& apiKey, const QString& serviceRegion,
                                                     const QString& credentialId);

// The update the opener's handler sends: an empty key becomes none (the stored key stays).
[[nodiscard]] ProviderUpdate providerUpdateFor(const QString& providerId, EditProviderValues values);

class EditProviderForm final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  EditProviderForm(ProviderDetail provider, EditProviderSave save, QWidget* parent = nullptr);
  ~EditProviderForm() override;

  // Validates, then saves; true when the node agent accepted the provider.
  QCoro::Task<bool> save();
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] bool savedConfigurationMatches() const;
  [[nodiscard]] QList<ProviderCapability> offeredCapabilities() const;
  [[nodiscard]] const QList<ProviderCapability>& selectedCapabilities() const { return capabilities_; }
  [[nodiscard]] const std::optional<ProviderValidationReport>& lastReport() const { return lastReport_; }
  // Called whenever saving starts or ends, for the dialog's buttons.
  std::function<void(bool saving)> onSavingChanged;

 protected:
  void updateView() override;

 private:
  [[nodiscard]] std::optional<ProviderPreset> matchingPreset();
  [[nodiscard]] bool credentialFieldsShown();
  [[nodiscard]] bool keyRequired();
  [[nodiscard]] bool validate();
  void setSaving(bool saving);
  void setupCapabilities();

  ProviderDetail provider_;
  EditProviderSave save_;
  QList<ProviderCapability> capabilities_;
  bool manualOverride_ = false;
  bool manualToolCalls_ = false;
  bool manualParallelToolCalls_ = false;
  bool capabilityError_ = false;
  bool saving_ = false;
  std::optional<ProviderValidationReport> lastReport_;
  std::optional<QList<ProviderPreset>> lastPresets_;

  QVBoxLayout* top_ = nullptr;
  ProviderFormField* name_ = nullptr;
  ProviderFormField* alias_ = nullptr;
  ProviderCatalogField* model_ = nullptr;
  QWidget* ollama_ = nullptr;
  QVBoxLayout* ollamaColumn_ = nullptr;
  ProviderFormField* endpoint_ = nullptr;
  ProviderFormField* region_ = nullptr;
  ProviderFormField* credentialId_ = nullptr;
  ProviderFormField* apiKey_ = nullptr;
  QVBoxLayout* reportColumn_ = nullptr;
  ProviderValidationReportCard* report_ = nullptr;
  QLabel* capabilitiesHeading_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> chips_;
  QLabel* capabilityErrorLabel_ = nullptr;
  ModelToolCapabilityEditor* toolEditor_ = nullptr;
  QWidget* ollamaHint_ = nullptr;
  std::optional<ProviderValidationReport> shownReport_;
  std::optional<core::i18n::I18nService> shownReportTable_;
};

// Shows the dialog; saving goes through the provider settings state.
void openEditProviderDialog(QWidget* context, const ProviderDetail& provider);

}  // namespace features::agent

#pragma once

// The full page on which the user creates an AI provider in two steps: a grid of the vendor
// presets the node agent offers, then a form for the chosen preset. Creation goes through the
// provider settings state, which reloads the list when the node agent accepts the provider; a
// provider whose validation fails keeps the page open with its report.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/agent/settings/presentation/providers/provider_settings_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class ModelToolCapabilityEditor;
class ProviderFormField;
class ProviderValidationReportCard;
class ProviderModelField;

// The presets the node agent offers; kept for the whole run. A failed load stays failed until
// someone invalidates it.
QCoro::Task<QList<ProviderPreset>> loadProviderPresets(core::state::Ref& ref);
extern const core::state::FutureProvider<QList<ProviderPreset>> presetListProvider;

class AddProviderPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit AddProviderPage(QWidget* parent = nullptr);
  ~AddProviderPage() override;

  // How the page leaves (a successful creation, the back button on the grid); by default it pops
  // the app's router, else closes its window.
  void setCloser(std::function<void()> closer) { close_ = std::move(closer); }

  void selectPreset(const ProviderPreset& preset);
  void backToGrid();
  QCoro::Task<void> submit();
  // The model field's choice: recommended capabilities replace the selection.
  void selectModel(const QString& model, const std::optional<QList<ProviderCapability>>& capabilities);

  [[nodiscard]] const std::optional<ProviderPreset>& selectedPreset() const { return preset_; }
  [[nodiscard]] const QList<ProviderCapability>& selectedCapabilities() const { return capabilities_; }
  [[nodiscard]] bool isSubmitting() const { return submitting_; }
  [[nodiscard]] const std::optional<ProviderValidationReport>& lastReport() const { return lastReport_; }

 protected:
  void updateView() override;

 private:
  void buildForm();
  // Shows the parts of the form that follow the preset and the page state.
  void showDynamic();
  void manualModelChanged(const QString& text);
  void toggleCapability(ProviderCapability capability, bool on);
  [[nodiscard]] bool validate();
  void leave();

  std::optional<ProviderPreset> preset_;
  std::optional<QString> keyGroupId_;
  QList<ProviderCapability> capabilities_;
  std::optional<QString> capabilitySourceModel_;
  std::optional<ProviderValidationReport> lastReport_;
  bool manualOverride_ = false;
  bool manualToolCalls_ = false;
  bool manualParallelToolCalls_ = false;
  bool capabilityError_ = false;
  bool submitting_ = false;
  std::optional<QList<ProviderKeyGroup>> keyGroups_;
  std::function<void()> close_;

  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* stepHint_ = nullptr;
  QStackedWidget* steps_ = nullptr;
  QWidget* grid_ = nullptr;
  QVBoxLayout* gridColumn_ = nullptr;
  QWidget* form_ = nullptr;
  QVBoxLayout* dynamic_ = nullptr;
  ProviderFormField* name_ = nullptr;
  ProviderFormField* alias_ = nullptr;
  ProviderModelField* model_ = nullptr;
  QWidget* modelExtras_ = nullptr;
  QVBoxLayout* modelExtrasColumn_ = nullptr;
  ProviderFormField* endpoint_ = nullptr;
  ProviderFormField* region_ = nullptr;
  ProviderFormField* credentialId_ = nullptr;
  ProviderFormField* apiKey_ = nullptr;
  QComboBox* keyGroup_ = nullptr;
  QLabel* keyGroupLabel_ = nullptr;
  QWidget* reportHolder_ = nullptr;
  QVBoxLayout* reportColumn_ = nullptr;
  ProviderValidationReportCard* report_ = nullptr;
  QPushButton* create_ = nullptr;

  // What the preset grid was made for.
  struct GridShown final {
    bool loading = false;
    bool failed = false;
    std::optional<QList<ProviderPreset>> presets;
    int columns = 0;
    std::optional<core::i18n::I18nService> table;
    int themeTurn = 0;
    bool operator==(const GridShown&) const = default;
  };
  std::optional<GridShown> gridShown_;
  int themeTurn_ = 0;
  QLabel* capabilitiesHeading_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> chips_;
  QLabel* capabilityErrorLabel_ = nullptr;
  ModelToolCapabilityEditor* toolEditor_ = nullptr;
  QLabel* modelNote_ = nullptr;
  QWidget* ollamaHint_ = nullptr;
  std::optional<ProviderValidationReport> shownReport_;
  std::optional<core::i18n::I18nService> shownReportTable_;
  std::optional<QList<ProviderKeyGroup>> shownGroups_;
};

// Shows the add-provider page in a window of its own, in the context's scope.
void openAddProviderPage(QWidget* context);

}  // namespace features::agent

#pragma once

// The eight collapsible section cards of the analysis configuration. A card shows its section of
// the working copy and reports each change as a mutation of exactly one field; collapsed, it
// drops its fields, and expanding builds them again from the working copy.

#include <QWidget>
#include <functional>
#include <vector>

#include "features/plugins/domain/analysis/analysis_runtime_config.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_fields.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager::analysis {

using ConfigMutation = std::function<void(AnalysisRuntimeConfig&)>;
using ConfigUpdate = std::function<void(const ConfigMutation&)>;
using ConfigWorking = std::function<const AnalysisRuntimeConfig&()>;

// What a card's fields need: the working copy when they are built, where to report, the picker.
struct ConfigCardInputs final {
  ConfigWorking working;
  ConfigUpdate update;
  ConfigFolderPicker picker;
};

class ConfigCardBase final : public QWidget {
  Q_OBJECT

 public:
  using BuildFields = std::function<void(QVBoxLayout* column, QWidget* parent, const ConfigCardInputs& inputs)>;

  ConfigCardBase(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 BuildFields build, ConfigCardInputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] bool isExpanded() const { return fields_ != nullptr; }
  void setExpanded(bool expanded);
  // Builds the fields again from the working copy, when expanded.
  void rebuild();
  [[nodiscard]] QWidget* fields() const { return fields_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BuildFields build_;
  ConfigCardInputs inputs_;
  QVBoxLayout* column_ = nullptr;
  QToolButton* header_ = nullptr;
  QLabel* chevron_ = nullptr;
  QWidget* fields_ = nullptr;
};

// In the order the tab shows them: general, tokenize, chunking, language detection, model
// selection, model download, dictionary, spaCy runtime.
[[nodiscard]] std::vector<ConfigCardBase*> buildAnalysisConfigCards(QWidget* parent, const ConfigCardInputs& inputs);

}  // namespace features::plugin_manager::analysis

#pragma once

// The eight collapsible section cards of the analysis configuration. A card shows its section of
// the working copy and reports each change as a mutation of exactly one field. Its fields are made
// on the first opening and kept: collapsed they hide, and a new working copy is set on them.

#include <QHash>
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

// Where a card's fields go, and the ones already made, by the object name of their control.
struct ConfigFieldSlots final {
  QVBoxLayout* layout = nullptr;
  QHash<QString, QWidget*> made;
};

class ConfigCardBase final : public QWidget {
  Q_OBJECT

 public:
  // Makes the fields not made yet and shows the working copy on the others.
  using BuildFields = std::function<void(ConfigFieldSlots* column, QWidget* parent, const ConfigCardInputs& inputs)>;

  ConfigCardBase(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 BuildFields build, ConfigCardInputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Shows the working copy on the fields, when expanded.
  void rebuild();
  // None until the first opening.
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
  ConfigFieldSlots slots_;
  bool expanded_ = false;
};

// In the order the tab shows them: general, tokenize, chunking, language detection, model
// selection, model download, dictionary, spaCy runtime.
[[nodiscard]] std::vector<ConfigCardBase*> buildAnalysisConfigCards(QWidget* parent, const ConfigCardInputs& inputs);

}  // namespace features::plugin_manager::analysis

#pragma once

// The read-mostly views of the provider forms and cards: the validation report card, the
// tool-capability editor and the model capability details, with the small coloured pieces
// (badges, pills, tiles) they and the pages share. Each is built from its inputs and the text
// table in force.

#include "core/i18n/i18n_service.h"
#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/domain/capabilities/provider_models.h"
#include "features/agent/settings/presentation/providers/provider_presentation.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QCheckBox;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

using ProviderTable = std::optional<core::i18n::I18nService>;

[[nodiscard]] QString providerText(const ProviderTable& table, const ProviderTextKey& text,
                                   const core::i18n::I18nArgs& args = {});
[[nodiscard]] QColor providerToneColour(const QWidget* context, ProviderTone tone);
// The short label of a capability ("LLM"); translation's is a word of the table.
[[nodiscard]] QString providerCapabilityShortLabel(const ProviderTable& table, ProviderCapability capability);
// Gives the widget a role (and a name when given). An interface that assistive technology already
// made for it without the role is dropped, so the next query meets the role.
void providerAccessible(QWidget* widget, int role, const std::optional<QString>& name = std::nullopt);

// A label in a colour; `size` 0 keeps the role's size. The style functions give a kept widget new
// colours (a new status or theme); each touches the widget only when its style differs.
QLabel* providerColouredLabel(QWidget* parent, const QString& text, const QColor& colour, int pixelSize = 0,
                              bool bold = false);
void styleProviderLabel(QLabel* label, const QColor& colour, int pixelSize = 0, bool bold = false);
// Text in the colour on the colour at `fill` opacity, rounded; with a border when border > 0.
QLabel* providerBadge(QWidget* parent, const QString& text, const QColor& colour, double fill = 0.1,
                      double border = 0);
void styleProviderBadge(QLabel* badge, const QColor& colour, double fill = 0.1, double border = 0,
                        const QString& extra = {});
QLabel* providerIcon(QWidget* parent, const QString& name, int size, const QColor& colour);
// The icon in the colour on a rounded square of the colour at 10 %.
QWidget* providerIconTile(QWidget* parent, const QString& icon, const QColor& colour, int size = 40);
void styleProviderIconTile(QWidget* tile, const QString& icon, const QColor& colour);

class ProviderValidationCheckRow;

// Shows each new report on its own lines, so that a result arriving keeps the reader's place.
class ProviderValidationReportCard final : public QFrame {
  Q_OBJECT
 public:
  ProviderValidationReportCard(const QString& keySource, const ProviderValidationReport& report, bool compact,
                               const ProviderTable& table, QWidget* parent = nullptr);
  ~ProviderValidationReportCard() override;

  void show(const ProviderValidationReport& report, const ProviderTable& table);

 private:
  QString keySource_;
  bool compact_ = false;
  QLabel* statusIcon_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* latency_ = nullptr;
  QLabel* checkedAt_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ProviderValidationCheckRow>> checks_;
  QWidget* tools_ = nullptr;
  QLabel* toolsIcon_ = nullptr;
  QLabel* toolsText_ = nullptr;
  QLabel* toolsSource_ = nullptr;
  QLabel* cost_ = nullptr;
};

struct ModelToolCapabilityEditorInput final {
  bool allowManualOverride = false;
  ModelToolCapabilitySource source = ModelToolCapabilitySource::unspecified;
  bool manualOverrideEnabled = false;
  bool supportsToolCalls = false;
  bool supportsParallelToolCalls = false;
  std::function<void(bool)> onManualOverrideChanged;
  std::function<void(bool)> onSupportsToolCallsChanged;
  std::function<void(bool)> onSupportsParallelToolCallsChanged;
};

// Does not keep its values: the form keeps them and shows them again with show().
class ModelToolCapabilityEditor final : public QFrame {
  Q_OBJECT
 public:
  ModelToolCapabilityEditor(ModelToolCapabilityEditorInput input, const ProviderTable& table,
                            QWidget* parent = nullptr);
  void show(ModelToolCapabilityEditorInput input, const ProviderTable& table);
  [[nodiscard]] QCheckBox* manualOverride() const { return input_.allowManualOverride ? manual_ : nullptr; }
  [[nodiscard]] QCheckBox* toolCalls() const { return tools_; }
  [[nodiscard]] QCheckBox* parallelToolCalls() const { return parallel_; }

 private:
  ModelToolCapabilityEditorInput input_;
  QLabel* title_ = nullptr;
  QLabel* source_ = nullptr;
  QCheckBox* manual_ = nullptr;
  QLabel* manualHint_ = nullptr;
  QCheckBox* tools_ = nullptr;
  QCheckBox* parallel_ = nullptr;
};

// What the catalogue says of one model; shown anew in place as the model typed changes.
class ModelCapabilityDetails final : public QWidget {
  Q_OBJECT
 public:
  ModelCapabilityDetails(const std::optional<ProviderModelCatalogEntry>& entry, const ProviderTable& table,
                         QWidget* parent = nullptr);
  ~ModelCapabilityDetails() override;

  void show(const std::optional<ProviderModelCatalogEntry>& entry, const ProviderTable& table);

 private:
  QLabel* listed_ = nullptr;
  QLabel* origin_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* boundary_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> claims_;
};

}  // namespace features::agent

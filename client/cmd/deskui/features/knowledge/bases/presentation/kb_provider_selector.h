#pragma once

// A drop-down over one capability's usable AI providers, with its loading, failed and empty
// forms. It never picks by itself: the form asks it what it would preselect.

#include "core/i18n/i18n_service.h"
#include "core/state/async_value.h"
#include "features/agent/domain/capabilities/provider_models.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace features::knowledge_base {

using ProviderList = core::state::AsyncValue<QList<features::agent::ProviderDetail>>;

class KBProviderSelector final : public QWidget {
  Q_OBJECT

 public:
  explicit KBProviderSelector(const QString& name, QWidget* parent = nullptr);

  void setTexts(const QString& label, const QString& emptyText, const std::optional<core::i18n::I18nService>& texts);
  void show(const ProviderList& list, const QString& currentId);

  // The provider to choose on the user's behalf: only while the drop-down is shown, nothing is
  // selected and the current id is empty.
  [[nodiscard]] std::optional<features::agent::ProviderDetail> preselection() const;
  [[nodiscard]] QComboBox* field() const { return field_; }
  [[nodiscard]] QString shownState() const;

  // "name  ·  model", and the recommendation for the capability's default.
  [[nodiscard]] static QString itemText(const features::agent::ProviderDetail& provider,
                                        const std::optional<core::i18n::I18nService>& texts);

 signals:
  void chosen(const features::agent::ProviderDetail& provider);

 private:
  void rebuild();

  std::optional<core::i18n::I18nService> texts_;
  ProviderList list_ = ProviderList::loading();
  QString currentId_;
  QString emptyText_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* failed_ = nullptr;
  QWidget* emptyBox_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* choice_ = nullptr;
  QLabel* label_ = nullptr;
  QComboBox* field_ = nullptr;
  QList<features::agent::ProviderDetail> shown_;
};

// A bordered box with an icon at its top left; content goes into *column.
[[nodiscard]] QWidget* kbFramedBox(const QString& icon, QWidget* parent, QVBoxLayout** column);

}  // namespace features::knowledge_base

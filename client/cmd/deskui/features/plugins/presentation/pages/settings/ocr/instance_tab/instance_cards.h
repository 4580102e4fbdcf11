#pragma once

// The cards of the OCR Instance tab: the engines the worker offers, its task queue and its
// performance figures. The queue and performance cards show the latest streamed metrics once
// there are any, and the one-shot queries until then; the engine list comes from its query only.

#include <QPointer>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginCard;

// A card that shows one of its pages (skeleton, notice, failure, figures); each is made once and
// shown anew on every update, so that a new sample keeps the widgets, the focus and the scroll.
class InstanceCardBase : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  [[nodiscard]] PluginCard* card() const { return card_; }
  // The page shown.
  [[nodiscard]] QWidget* content() const { return content_; }

 protected:
  InstanceCardBase(const QString& objectName, const QString& icon, QWidget* parent);
  // The refresh button of the header, with its action.
  void addRefresh(const QString& objectName, std::function<void()> action);
  // Takes a page made once into the card, hidden.
  QWidget* keep(QWidget* page);
  void showPage(QWidget* page);
  void showSkeleton(int count);
  void showNotice(const QString& text, bool failure);
  void showDisconnected();
  void showFailure();
  std::optional<core::i18n::I18nService> table_;

 private:
  PluginCard* card_ = nullptr;
  QVBoxLayout* slot_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* skeleton_ = nullptr;
  QLabel* notice_ = nullptr;
  QLabel* failure_ = nullptr;
};

class EngineStatusCard final : public InstanceCardBase {
  Q_OBJECT

 public:
  explicit EngineStatusCard(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QWidget* engines_ = nullptr;
};

class QueueStatusCard final : public InstanceCardBase {
  Q_OBJECT

 public:
  explicit QueueStatusCard(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QWidget* figures_ = nullptr;
};

class MetricsCard final : public InstanceCardBase {
  Q_OBJECT

 public:
  explicit MetricsCard(QWidget* parent = nullptr);
  [[nodiscard]] bool showsLiveMark() const;

 protected:
  void updateView() override;

 private:
  QWidget* live_ = nullptr;
  QWidget* figures_ = nullptr;
};

// The placeholder card of a plugin's service metrics while they load (the text analysis plugin's
// instance tab shows it).
class MetricsCardLoading final : public QWidget {
  Q_OBJECT

 public:
  explicit MetricsCardLoading(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace features::plugin_manager

#pragma once

// The readiness card of the home page: a summary line, the six items of the snapshot and,
// while an AI provider is needed, a help line with the button that leads to configuring one.

#include "core/i18n/i18n_service.h"
#include "core/async/clock.h"
#include "features/onboarding/domain/core_readiness.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace features::home {

class TileGridLayout;
class ReadinessItemTile;
class ProgressRing;

class CoreReadinessCard final : public QWidget {
  Q_OBJECT

 public:
  CoreReadinessCard(onboarding::CoreReadinessSnapshot snapshot, std::function<void()> refresh,
                    std::function<void()> configure, QWidget* parent = nullptr);

  void setSnapshot(const onboarding::CoreReadinessSnapshot& snapshot,
                   const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] const onboarding::CoreReadinessSnapshot& snapshot() const { return snapshot_; }

  [[nodiscard]] QString summaryText() const;
  [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }
  [[nodiscard]] bool showsProgressRing() const;
  [[nodiscard]] QPushButton* configureButton() const { return configure_; }
  [[nodiscard]] QString providerHelpText() const;
  // Columns of the items at the card's current width.
  [[nodiscard]] int itemColumns() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setupHeader();
  void setupItems();
  void setupProvider();

  onboarding::CoreReadinessSnapshot snapshot_;
  std::optional<core::i18n::I18nService> texts_;
  std::function<void()> onRefresh_;
  std::function<void()> onConfigure_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
  QToolButton* refresh_ = nullptr;
  ProgressRing* ring_ = nullptr;
  QWidget* itemsHost_ = nullptr;
  TileGridLayout* itemsLayout_ = nullptr;
  QList<ReadinessItemTile*> tiles_;
  QWidget* providerRow_ = nullptr;
  QLabel* providerHelp_ = nullptr;
  QPushButton* configure_ = nullptr;
};

// A small turning arc: the card's busy mark while a check runs.
class ProgressRing final : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressRing(int size, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int size_;
  int angle_ = 0;
  core::async::Timer timer_;
};

}  // namespace features::home

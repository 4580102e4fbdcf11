#pragma once

// The first knowledge task of a new user in four steps (import, search, ask, save): the
// progress chip, and one card per step showing whether it is done, current or pending.
// Every step card opens its step's place, whatever its status.

#include "core/i18n/i18n_service.h"
#include "features/first_task/domain/first_task_progress.h"
#include "features/home/domain/home_features.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;

namespace features::home {

class TileGridLayout;
class StepBadge;

// The four step actions, in step order: import, search, ask, save.
struct FirstTaskActions final {
  std::function<void()> import;
  std::function<void()> search;
  std::function<void()> ask;
  std::function<void()> save;
};

class FirstTaskStepCard final : public QAbstractButton {
  Q_OBJECT

 public:
  FirstTaskStepCard(const FirstTaskStep& step, QWidget* parent = nullptr);
  void setState(FirstTaskStepStatus status, const std::optional<core::i18n::I18nService>& texts);
  [[nodiscard]] FirstTaskStepStatus status() const { return status_; }
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void applyColors();

  FirstTaskStep step_;
  FirstTaskStepStatus status_ = FirstTaskStepStatus::pending;
  StepBadge* badge_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* pill_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* action_ = nullptr;
  QLabel* arrow_ = nullptr;
  bool hovered_ = false;
};

class FirstTaskPathCard final : public QWidget {
  Q_OBJECT

 public:
  FirstTaskPathCard(FirstTaskActions actions, first_task::FirstTaskProgress progress, QWidget* parent = nullptr);

  void setProgress(const first_task::FirstTaskProgress& progress,
                   const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] const first_task::FirstTaskProgress& progress() const { return progress_; }

  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString descriptionText() const;
  [[nodiscard]] QString chipText() const;
  [[nodiscard]] QString chipAccessibleName() const;
  [[nodiscard]] QString chipIcon() const { return chipIcon_; }
  [[nodiscard]] FirstTaskStepCard* stepCard(int index) const { return steps_.at(index); }
  // Whether the steps stand side by side at the card's current width.
  [[nodiscard]] bool stepsSideBySide() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setupHeader();
  void setupSteps(FirstTaskActions actions);

  first_task::FirstTaskProgress progress_;
  std::optional<core::i18n::I18nService> texts_;
  QLabel* title_ = nullptr;
  QWidget* chip_ = nullptr;
  QLabel* chipIconLabel_ = nullptr;
  QLabel* chipText_ = nullptr;
  QString chipIcon_;
  QLabel* description_ = nullptr;
  TileGridLayout* stepsLayout_ = nullptr;
  std::array<FirstTaskStepCard*, 4> steps_{};
};

}  // namespace features::home

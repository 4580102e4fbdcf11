#pragma once

// Where the user chooses the data storage directory on first start: type or pick a directory,
// let the node agent validate it, then initialise it and continue.

#include "core/state/consumer.h"
#include "features/storage_setup/presentation/storage_setup_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace features::storage_setup {

class StorageSetupMessagePanel;

// Opens a folder picker; none when the user cancelled. Throws std::system_error when the
// platform's picker cannot be opened.
using DirectoryPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title)>;
[[nodiscard]] DirectoryPicker systemDirectoryPicker();

class StorageSetupPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // onInitialized is awaited after a successful initialisation (the onboarding completes with it).
  explicit StorageSetupPage(std::function<QCoro::Task<>()> onInitialized, DirectoryPicker picker = systemDirectoryPicker(),
                            QWidget* parent = nullptr);

  [[nodiscard]] bool canInitialize() const;
  [[nodiscard]] bool isBusy() const;

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupPathInput(QVBoxLayout* column);
  void setupFeedback(QVBoxLayout* column);
  void setupActions(QVBoxLayout* column);

  QCoro::Task<> pickDirectory();
  void validateCurrentPath();
  void handlePathChanged();
  QCoro::Task<> initializeCurrentPath();
  QCoro::Task<> checkRuntimeReady();
  void invalidateStatus();
  [[nodiscard]] QString trimmedPath() const;
  [[nodiscard]] bool initialized() const;
  void refreshButtonIcons();
  void showFeedback();

  std::function<QCoro::Task<>()> onInitialized_;
  DirectoryPicker picker_;
  StorageSetupActionState state_;
  bool picking_ = false;
  bool pickerFailed_ = false;
  QWidget* content_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* pick_ = nullptr;
  QPushButton* validate_ = nullptr;
  QVBoxLayout* feedback_ = nullptr;
  // The messages in their order: validation, failed request, failed picker, failed and done
  // initialisation.
  QList<StorageSetupMessagePanel*> panels_;
  QPushButton* initialize_ = nullptr;
  QPushButton* recheck_ = nullptr;
};

}  // namespace features::storage_setup

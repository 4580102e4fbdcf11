#pragma once

// The OCR debug page: collect images (pick, drop, folder), set the options, start a run and follow
// each image's status in the grid; the selected image shows its preview, its error or its result.
// Everything but the drag highlight lives in the batch state, so leaving the tab and coming back
// shows the same list, selection and options.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/models/image_item.h"

namespace features::plugin_manager {
struct OcrCollectedImages;
}

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace features::plugin_manager {

class DebugOptionsPanel;
class ImageGridView;
class OcrDropZone;
class OcrPreviewImage;
class PluginCard;
class PluginProgressBar;
class PluginSpinner;
class StatusBadge;

class UnifiedRecognitionPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit UnifiedRecognitionPage(QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* startButton() const { return start_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QCheckBox* continueOnErrorBox() const { return continueOnError_; }
  [[nodiscard]] QCheckBox* preserveOrderBox() const { return preserveOrder_; }
  [[nodiscard]] DebugOptionsPanel* optionsPanel() const { return options_; }
  [[nodiscard]] ImageGridView* grid() const { return grid_; }
  [[nodiscard]] OcrDropZone* dropZone() const { return dropZone_; }
  [[nodiscard]] bool sideBySide() const { return sideBySide_; }
  [[nodiscard]] QWidget* selectedPanel() const { return selectedPanel_; }
  [[nodiscard]] QScrollArea* rightPanel() const;

  // The page's actions.
  QCoro::Task<> startRecognition();
  QCoro::Task<> pickFiles();
  QCoro::Task<> pickFolder();
  QCoro::Task<> handleDroppedFiles(QStringList paths);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupImagePanel();
  void setupRightPanel();
  void arrange();
  void showImageArea();
  void setupSelectedPanel(QWidget* parent);
  void showSelected();
  void showResult(const ImageItemPtr& item);
  void showActionBar();
  void addImages(const std::vector<ImageItemPtr>& items);
  void showAddedImages(int count);
  // Names the pictures left out as cut short and the files that could not be taken, each with its
  // cause, in one warning; false when there are none.
  bool warnLeftOut(const OcrCollectedImages& collected);
  void showError(const QString& text, core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::bare);
  void showSuccess(const QString& text);
  [[nodiscard]] QString text(const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) const;

  std::optional<core::i18n::I18nService> table_;
  QBoxLayout* panels_ = nullptr;
  QWidget* imagePanel_ = nullptr;
  QWidget* rightPanel_ = nullptr;
  QWidget* divider_ = nullptr;
  bool sideBySide_ = true;
  bool arranged_ = false;
  OcrDropZone* dropZone_ = nullptr;
  QWidget* noImages_ = nullptr;
  QLabel* noImagesTitle_ = nullptr;
  QLabel* noImagesHint_ = nullptr;
  ImageGridView* grid_ = nullptr;
  PluginProgressBar* progress_ = nullptr;
  QLabel* progressText_ = nullptr;
  QCheckBox* continueOnError_ = nullptr;
  QCheckBox* preserveOrder_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  PluginSpinner* startSpinner_ = nullptr;
  DebugOptionsPanel* options_ = nullptr;
  QWidget* selectedPanel_ = nullptr;
  PluginCard* selectHint_ = nullptr;
  PluginCard* preview_ = nullptr;
  StatusBadge* previewBadge_ = nullptr;
  OcrPreviewImage* previewImage_ = nullptr;
  QLabel* previewSize_ = nullptr;
  QLabel* previewPath_ = nullptr;
  QLabel* previewDuration_ = nullptr;
  QWidget* itemError_ = nullptr;
  QLabel* itemErrorText_ = nullptr;
  QVBoxLayout* resultSlot_ = nullptr;
  QWidget* result_ = nullptr;
  QString resultKey_;
  PluginSpinner* itemSpinner_ = nullptr;
};

}  // namespace features::plugin_manager

#pragma once

// The page of every tool that takes one file and runs one operation: the caller describes the tool
// and hands over the operation; the page chooses the file and the output folder, proposes the
// output path, waits for the run (numbered, so a stopped or stale run changes nothing), and shows
// progress, status and the result card.

#include "core/theme/motion_tween.h"
#include "features/tools/document/presentation/pages/hub/document_tools_catalog.h"
#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QSpacerItem;
class QVBoxLayout;

namespace features::document_tools {

class DocumentDropZone;
class ProcessProgressIndicator;
class ProcessResultCard;
class ToolStartButton;

using SingleFileProcess = std::function<QCoro::Task<SingleFileToolResult>(QString inputPath, QString outputPath)>;
using SingleFileProcessWithProgress = std::function<QCoro::Task<SingleFileToolResult>(
    QString inputPath, QString outputPath, std::function<void(double)> progress)>;
// Builds the tool's options panel for the chosen input; the caller keeps the option values.
using SingleFileOptionsBuilder = std::function<QWidget*(QWidget* parent, const QString& inputPath)>;

struct SingleFileToolSpec final {
  QString title;
  QString description;
  QString icon;  // icon font name
  std::optional<DocumentSectionAccent> themeColor;  // absent: the theme's primary colour
  QStringList acceptedExtensions;                   // lower case, without dot; empty: any file
  QString actionLabel;                              // blank: "开始处理"
  std::optional<QString> outputExtension;           // absent or blank: the input's extension
  SingleFileOptionsBuilder optionsBuilder;
  SingleFileProcess onProcess;
  SingleFileProcessWithProgress onProcessWithProgress;  // wins over onProcess
};

class SingleFileToolPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit SingleFileToolPage(SingleFileToolSpec spec, QWidget* parent = nullptr);

  enum class Layout { singleColumn, twoColumnWide, twoColumnNarrow };

  [[nodiscard]] const SingleFileToolSpec& spec() const { return spec_; }
  [[nodiscard]] const std::optional<QString>& selectedFilePath() const { return selectedFilePath_; }
  [[nodiscard]] const std::optional<QString>& outputDir() const { return outputDir_; }
  [[nodiscard]] const std::optional<QString>& outputPath() const { return outputPath_; }
  [[nodiscard]] const std::optional<QString>& statusMessage() const { return statusMessage_; }
  [[nodiscard]] ProcessStatus status() const { return status_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] Layout currentLayout() const { return layout_; }
  // The opacity of the chosen file's content: it fades in over 300 ms when a file is chosen and
  // out before it is forgotten (at once under reduced motion).
  [[nodiscard]] double contentOpacity() const { return contentOpacity_; }
  // The label the process button shows now.
  [[nodiscard]] QString processLabel() const;
  // The output path that a run started now would propose.
  [[nodiscard]] QString proposedPath() const;
  // Whether the reported output lies in the run's output folder or the input's folder; the open and
  // reveal actions go nowhere else.
  [[nodiscard]] bool outputPathOpenable() const;

  void pickFile();
  void pickOutputDir();
  // Takes the file as if picked (size read, state reset).
  void selectFile(const QString& path);
  QCoro::Task<> process();
  void cancelProcessing();
  void clearFile();
  void openOutputPath();
  void revealOutputPath();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // single_file_tool/single_file_tool_layout.cpp
  void buildToolPage();
  void buildSingleColumnLayout();
  void buildTwoColumnLayout();
  void arrange(Layout layout);
  void fitSidePanel();
  [[nodiscard]] Layout wantedLayout() const;
  // single_file_tool/single_file_tool_widgets.cpp
  void buildFeatureHeader();
  void buildFileInfoCard();
  [[nodiscard]] QLabel* buildInfoChip(QWidget* parent, const QString& icon);
  void buildStatusIndicator(QWidget* parent);
  void buildOutputDirRow();
  void buildCancelButton(QWidget* parent, QVBoxLayout* column);
  void buildReadyPanel();
  void renderWidgets();
  [[nodiscard]] QColor themeColor() const;

  void rebuildOptions();
  [[nodiscard]] QString unknownError() const;
  void fadeContent(bool in, std::function<void()> done = {});
  void forgetFile();
  void applyContentOpacity(double opacity);

  SingleFileToolSpec spec_;
  std::optional<QString> selectedFilePath_;
  std::optional<QString> selectedFileName_;
  std::optional<qint64> selectedFileSize_;
  std::optional<QString> outputDir_;
  bool isProcessing_ = false;
  double progress_ = 0;
  ProcessStatus status_ = ProcessStatus::idle;
  std::optional<QString> statusMessage_;
  std::optional<QString> outputPath_;
  std::optional<QString> runFolder_;
  std::optional<QString> runInput_;
  std::uint64_t runGeneration_ = 0;
  bool cancelRequested_ = false;
  Layout layout_ = Layout::singleColumn;
  QString optionsInput_;
  core::theme::MotionTween fadeTween_;
  double contentOpacity_ = 1;
  bool fadingOut_ = false;

  QPushButton* reselect_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QVBoxLayout* singleColumn_ = nullptr;
  QVBoxLayout* wideLeft_ = nullptr;
  QWidget* sidePanel_ = nullptr;
  QVBoxLayout* sideOptions_ = nullptr;
  QVBoxLayout* sideBottom_ = nullptr;
  QVBoxLayout* narrowColumn_ = nullptr;
  QHash<QVBoxLayout*, QSpacerItem*> stretches_;  // the end stretch of a column, owned by it

  QFrame* header_ = nullptr;
  QLabel* headerIcon_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerDescription_ = nullptr;
  DocumentDropZone* dropZone_ = nullptr;
  QFrame* fileCard_ = nullptr;
  QLabel* fileIcon_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* sizeChip_ = nullptr;
  QLabel* timeChip_ = nullptr;
  QWidget* statusBadge_ = nullptr;
  QLabel* statusIcon_ = nullptr;
  QLabel* statusText_ = nullptr;
  QWidget* statusSpinner_ = nullptr;
  QFrame* outputRow_ = nullptr;
  QLabel* outputIcon_ = nullptr;
  QLabel* outputLabel_ = nullptr;
  QLabel* outputValue_ = nullptr;
  QPushButton* outputButton_ = nullptr;
  QFrame* readyPanel_ = nullptr;
  QLabel* readyIcon_ = nullptr;
  QLabel* readyTitle_ = nullptr;
  QLabel* readyHint_ = nullptr;
  QLabel* optionsTitle_ = nullptr;
  QWidget* optionsHost_ = nullptr;
  QWidget* optionsPanel_ = nullptr;
  QWidget* progressBlock_ = nullptr;
  ProcessProgressIndicator* progressIndicator_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  ProcessResultCard* resultCard_ = nullptr;
  ToolStartButton* processButton_ = nullptr;
};

}  // namespace features::document_tools

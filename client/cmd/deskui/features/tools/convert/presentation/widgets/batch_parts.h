/*
 * Each widget here is built once with its callbacks and then driven by setState, which may be
 * called as often as the page changes. Child widgets are held as plain pointers because Qt's
 * parent-child tree owns them. The small getters expose what is currently shown.
 */
#pragma once

// The screen parts of the two batch pages: the node-agent batch's header, empty state, file grid
// and bottom bar; the batch image page's header and grid. They read the page's records and call
// back into it.

#include "features/tools/convert/domain/batch_convert_models.h"
#include "features/tools/convert/presentation/widgets/batch_grids.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Forward declarations are enough for the pointers below, but the unique_ptr to KeyedRows makes
// its owner's destructor move to the source file.
class QCheckBox;

namespace core::widgets {
class KeyedRows;
}  // namespace core::widgets
class QComboBox;
class QGridLayout;
class QSlider;

namespace core::widgets {
class ProgressRing;
}

namespace features::convert_tools {

// Shows what a tool accepts and lets the user choose the output format and add files or a folder.
class BatchConvertHeaderCard final : public CtBox {
  Q_OBJECT

 public:
  BatchConvertHeaderCard(std::function<void(const QString&)> onOutputFormatChanged, std::function<void()> onPickFiles,
                         std::function<void()> onPickFolder, QWidget* parent = nullptr);
  ~BatchConvertHeaderCard() override;
  void setState(const QString& description, const QStringList& inputExtensions, const QStringList& outputFormats,
                const QString& selectedOutputFormat);
  // Borrowed pointer; the card keeps ownership.
  [[nodiscard]] QComboBox* formats() const { return formats_; }

 private:
  QLabel* description_ = nullptr;
  QWidget* chips_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> chipRows_;  // one chip per extension
  QWidget* outputBox_ = nullptr;
  QLabel* outputLabel_ = nullptr;
  QComboBox* formats_ = nullptr;
  QPushButton* folder_ = nullptr;
  QPushButton* files_ = nullptr;
  // The extensions the chips were last built from, as passed in; setState compares against them to
  // skip needless rebuilding.
  QStringList shownExtensions_;
  // True while setState writes the combo box, so its signal is not passed on as a user's choice.
  bool syncing_ = false;
};

// Adds no fields of its own; setState turns its two arguments into texts for the base class.
class BatchConvertEmptyState final : public DropPickEmptyState {
  Q_OBJECT

 public:
  BatchConvertEmptyState(std::function<void()> onPickFiles, std::function<void()> onPickFolder, QWidget* parent = nullptr);
  void setState(bool dragging, const QStringList& inputExtensions);
};

// Options, result summary and action buttons of a batch, all derived from one State.
class BatchConvertBottomBar final : public QWidget {
  Q_OBJECT

 public:
  // A full snapshot and not a set of changes: a field left out falls back to its default and is
  // shown that way.
  struct State {
    QList<BatchFile> files;
    bool isProcessing = false;
    bool isCompleted = false;
    bool isCancelled = false;
    bool isCancelling = false;
    // Empty means there is no folder to open, and the open-folder button is disabled.
    std::optional<QString> outputDirectory;
    bool copyStreams = false;
    bool stripMetadata = true;
    bool useTargetBitrate = false;
    // In percent. The slider can only report multiples of ten, yet any value set here is displayed
    // exactly.
    int quality = 85;
  };
  // Any of these may be left empty; each is checked before it is called.
  struct Callbacks {
    std::function<void(bool)> onCopyStreamsChanged;
    std::function<void(bool)> onStripMetadataChanged;
    std::function<void(bool)> onUseTargetBitrateChanged;
    std::function<void(int)> onQualityChanged;
    std::function<void()> onStart;
    std::function<void()> onCancel;
    std::function<void()> onReset;
    std::function<void(const QString&)> onOpenFolder;
  };
  explicit BatchConvertBottomBar(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const State& state);
  // These three return an empty string while their label is hidden.
  [[nodiscard]] QString summaryTitle() const;
  [[nodiscard]] QString summaryLine() const;
  [[nodiscard]] QString badgeText() const;

 private:
  Callbacks callbacks_;
  State state_;
  QWidget* options_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QCheckBox* strip_ = nullptr;
  QCheckBox* bitrate_ = nullptr;
  QWidget* qualityRow_ = nullptr;
  QLabel* qualityLabel_ = nullptr;
  QSlider* quality_ = nullptr;
  QLabel* qualityValue_ = nullptr;
  CtBox* summary_ = nullptr;
  QLabel* summaryIcon_ = nullptr;
  QLabel* summaryTitle_ = nullptr;
  QLabel* summaryLine_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  CtBox* chip_ = nullptr;
  QLabel* chipText_ = nullptr;
  QLabel* badge_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* start_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  // Guards the slider only; the check boxes report through clicked, which setChecked does not
  // emit.
  bool syncing_ = false;
};

// Unlike the other header it takes no format list, only a count, a busy flag and an optional
// folder.
class BatchImageHeaderCard final : public CtBox {
  Q_OBJECT

 public:
  BatchImageHeaderCard(std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                       std::function<void()> onPickOutputDirectory, QWidget* parent = nullptr);
  void setState(int fileCount, bool isConverting, const std::optional<QString>& outputDirectory);

 private:
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* output_ = nullptr;
  QPushButton* folder_ = nullptr;
  QPushButton* files_ = nullptr;
  QPushButton* outputDir_ = nullptr;
};

}  // namespace features::convert_tools

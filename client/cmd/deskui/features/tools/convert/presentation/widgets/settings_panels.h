/*
 * Keeps conversion settings in the page and out of the widgets: setState or setFormat brings
 * values in, callbacks carry edits out, and the page is expected to store an edit and pass the new
 * values back. The settings panels and the timeline take their callbacks at construction, while
 * the bottom bars receive theirs again with every setState. The widgets share no state with each
 * other, so a value that two of them need, such as the GIF duration, has to travel through the
 * page. No class here declares a destructor, so freeing the child widgets held as raw pointers
 * rests on Qt's parent ownership.
 */
#pragma once

// The settings panels of the one-file conversion pages (audio, video, GIF with its time range,
// SVG, ICO and image), the chosen-image preview and the pages' bottom bars. Each shows the values
// its page passes and reports every change through a callback.

#include "features/tools/convert/presentation/widgets/convert_controls.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Pointers need no full type, so this declaration is enough here; code that calls the slider
// through an accessor must include the QSlider header itself.
class QSlider;

namespace features::convert_tools {

class ChannelOption;

struct AudioPanelState {
  QString format = "MP3";
  int bitrateKbps = 192;
  int sampleRateHz = 44100;
  int channels = 2;
  bool normalizeVolume = false;
};

class AudioConvertSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  // Three of these callbacks share the type void(int), so swapping them in a positional
  // initializer still compiles and would report, say, a sample rate as a bit rate. Keep the member
  // order and the initializers in step. Calling an empty std::function throws
  // std::bad_function_call.
  struct Callbacks {
    std::function<void(const QString&)> onFormatChanged;
    std::function<void(int)> onBitrateChanged;
    std::function<void(int)> onSampleRateChanged;
    std::function<void(int)> onChannelsChanged;
    std::function<void(bool)> onNormalizeVolumeChanged;
  };
  explicit AudioConvertSettingsPanel(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const AudioPanelState& state);
  // FLAC and WAV (exactly) carry no bit rate.
  [[nodiscard]] static bool isLossless(const QString& format);
  // Hands out the whole row, not the slider. The conversion to QWidget* needs the full SettingItem
  // type, so a forward declaration would not do for it.
  [[nodiscard]] QWidget* bitrateRow() const { return bitrateItem_; }

 private:
  Callbacks callbacks_;
  QLabel* title_ = nullptr;
  FormatSelector* formats_ = nullptr;
  SettingItem* bitrateItem_ = nullptr;
  QSlider* bitrate_ = nullptr;
  QLabel* bitrateBadge_ = nullptr;
  ChoiceChips* bitrateChips_ = nullptr;
  SettingItem* sampleItem_ = nullptr;
  ChoiceChips* sampleRates_ = nullptr;
  SettingItem* channelItem_ = nullptr;
  // The order carries meaning: a channel count of 1 is index 0, and the default count of 2 is
  // index 1.
  QList<ChannelOption*> channels_;  // mono, stereo
  SwitchSettingItem* normalize_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
  // QSlider emits valueChanged for setValue calls from code as well as for drags, so values
  // written by setState must be told apart from the user's edits or they would go back to the page
  // as changes.
  bool syncing_ = false;
};

class VideoConvertSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  // The callback has no member here, unlike in the audio panel, so it is fixed at construction and
  // setFormat has no stored copy to call.
  VideoConvertSettingsPanel(std::function<void(const QString&)> onFormatChanged, QWidget* parent = nullptr);
  void setFormat(const QString& format);

 private:
  QLabel* title_ = nullptr;
  FormatSelector* formats_ = nullptr;
  QLabel* noticeTitle_ = nullptr;
  QLabel* noticeText_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
};

// Everything but durationSeconds can be edited in the GIF panel; the duration is only shown to it,
// as Callbacks has no entry for it. With the defaults, 5 seconds at 15 frames per second make 75
// frames.
struct GifPanelState {
  int width = 480;
  int fps = 15;
  int colors = 256;
  int loopCount = 0;
  bool optimizePalette = true;
  double durationSeconds = 5;
};

class GifConvertSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  // The first four callbacks have the same type, so only their order protects a positional
  // initializer from a mix-up.
  struct Callbacks {
    std::function<void(int)> onWidthChanged;
    std::function<void(int)> onFpsChanged;
    std::function<void(int)> onColorsChanged;
    std::function<void(int)> onLoopCountChanged;
    std::function<void(bool)> onOptimizePaletteChanged;
  };
  explicit GifConvertSettingsPanel(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const GifPanelState& state);
  [[nodiscard]] QSlider* widthSlider() const { return width_; }

 private:
  Callbacks callbacks_;
  QLabel* title_ = nullptr;
  SettingItem* widthItem_ = nullptr;
  QSlider* width_ = nullptr;
  QLabel* widthBadge_ = nullptr;
  ChoiceChips* widthChips_ = nullptr;
  SettingItem* fpsItem_ = nullptr;
  ChoiceChips* fps_ = nullptr;
  SettingItem* colorsItem_ = nullptr;
  ChoiceChips* colors_ = nullptr;
  SettingItem* loopItem_ = nullptr;
  ChoiceChips* loops_ = nullptr;
  SwitchSettingItem* optimize_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
  bool syncing_ = false;
};

class TimelineSelector final : public CtBox {
  Q_OBJECT

 public:
  // Both callbacks take a double, so the compiler does not notice swapped arguments: start comes
  // first, then duration, as in setState.
  TimelineSelector(std::function<void(double)> onStartChanged, std::function<void(double)> onDurationChanged,
                   QWidget* parent = nullptr);
  void setState(double startSeconds, double durationSeconds, double totalSeconds);
  [[nodiscard]] QSlider* startSlider() const { return start_; }
  [[nodiscard]] QSlider* durationSlider() const { return duration_; }
  [[nodiscard]] QString rangeText() const;

 private:
  std::function<void(double)> onStartChanged_;
  std::function<void(double)> onDurationChanged_;
  QLabel* title_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* startLabel_ = nullptr;
  QSlider* start_ = nullptr;
  QLabel* startValue_ = nullptr;
  QLabel* durationLabel_ = nullptr;
  QSlider* duration_ = nullptr;
  QLabel* durationValue_ = nullptr;
  // Seconds are held as doubles because a QSlider position is an int and would lose fractions.
  // Mind the close names: start_ is the slider, start_s its value in seconds.
  double start_s = 0;
  double duration_s = 5;
  double total_s = 30;
  double maxStart_ = 0;
  double maxDuration_ = 1;
  bool syncing_ = false;
};

struct SvgPanelState {
  QString format = "PNG";
  int width = 1024;
  int height = 1024;
  bool lock = true;
  double scale = 1.0;
  // No value means that no directory was chosen, which stays distinct from a chosen but empty
  // string.
  std::optional<QString> outputDirectory;
};

class SvgConvertSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const QString&)> onFormatChanged;
    std::function<void(int)> onWidthChanged;
    std::function<void(int)> onHeightChanged;
    // Carries no value, so the page has to flip its own lock flag and return it through
    // SvgPanelState::lock.
    std::function<void()> onToggleLock;
    std::function<void(double)> onScaleChanged;
    std::function<void()> onPickOutputDirectory;
  };
  explicit SvgConvertSettingsPanel(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const SvgPanelState& state);

 private:
  // Groups the widgets of one number field. It is a plain value that owns nothing, and its
  // pointers are null until makeStepper's result is assigned.
  struct Stepper {
    QLabel* label = nullptr;
    QPushButton* minus = nullptr;
    QLabel* value = nullptr;
    QPushButton* plus = nullptr;
  };
  Stepper makeStepper(const QString& prefix, QWidget* parent, std::function<void(int)> report);
  void setStepper(Stepper& stepper, const QString& label, int value);

  Callbacks callbacks_;
  QLabel* title_ = nullptr;
  OutputDirectoryCard* folder_ = nullptr;
  FormatSelector* formats_ = nullptr;
  QLabel* hint_ = nullptr;
  SettingItem* sizeItem_ = nullptr;
  Stepper width_;
  Stepper height_;
  QPushButton* lock_ = nullptr;
  ChoiceChips* presets_ = nullptr;
  SettingItem* scaleItem_ = nullptr;
  ChoiceChips* scales_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
  // Stepper holds only widgets, with value being a label, so the numbers themselves live here. The
  // 1024 defaults repeat those of SvgPanelState; change them together.
  int widthValue_ = 1024;
  int heightValue_ = 1024;
};

class IcoSizeChip final : public QAbstractButton {
  Q_OBJECT

 public:
  // onTap gets no argument, so whoever creates the chip must bind the size into the callback.
  IcoSizeChip(int size, std::function<void()> onTap, QWidget* parent = nullptr);
  void setSelected(bool selected);

 protected:
  // QAbstractButton leaves paintEvent pure virtual, so the class could not be instantiated without
  // this override.
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  // Separate from QAbstractButton's own checked state, which a click flips only on a checkable
  // button.
  bool selected_ = false;
};

struct IcoPanelState {
  QList<int> selectedSizes;
  std::optional<QString> outputDirectory;
};

class IcoGenerateSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    // Reports the one size that was tapped, not the new selection. With 16 and 32 selected, a tap
    // on 32 reports 32, and the page works out that 16 remains.
    std::function<void(int)> onToggleSize;
    std::function<void(const QString&)> onSelectPreset;
    std::function<void()> onPickOutputDirectory;
  };
  explicit IcoGenerateSettingsPanel(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const IcoPanelState& state);

 private:
  Callbacks callbacks_;
  QLabel* title_ = nullptr;
  OutputDirectoryCard* folder_ = nullptr;
  SettingItem* presetItem_ = nullptr;
  QList<std::pair<QPushButton*, QLabel*>> presets_;
  SettingItem* sizesItem_ = nullptr;
  QList<IcoSizeChip*> chips_;
  QLabel* tipTitle_ = nullptr;
  QLabel* tipText_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
};

struct ImagePanelState {
  QString format = "PNG";
  int quality = 85;
  bool lossless = false;
  // Empty by default even though format is already PNG, so the page has to supply the list.
  // Passing formats and hint in lets one panel class serve pages with different choices.
  QStringList formats;
  QString hint;
};

// The image page's panel, and with batch set the batch image page's ("批量设置").
class ImageConvertSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const QString&)> onFormatChanged;
    std::function<void(int)> onQualityChanged;
    std::function<void(bool)> onLosslessChanged;
  };
  // BatchImageSettingsPanel is only an alias of this class and does not imply batch mode: its
  // callers must still pass true. The mode is not part of ImagePanelState, so setState cannot
  // switch it.
  ImageConvertSettingsPanel(bool batch, Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const ImagePanelState& state);

 private:
  bool batch_;
  Callbacks callbacks_;
  QLabel* title_ = nullptr;
  FormatSelector* formats_ = nullptr;
  SettingItem* qualityItem_ = nullptr;
  QualitySlider* quality_ = nullptr;
  SwitchSettingItem* lossless_ = nullptr;
  QLabel* hint_ = nullptr;
};
using BatchImageSettingsPanel = ImageConvertSettingsPanel;

class ImageConvertFilePreview final : public CtBox {
  Q_OBJECT

 public:
  explicit ImageConvertFilePreview(QWidget* parent = nullptr);
  // The name at once, the thumbnail once a worker made it.
  void setPath(const QString& path);
  // Forgets the file, so that choosing it again reads it again.
  void clear();
  // Hears why a file has no thumbnail (a picture cut short, damaged or too large, a file that
  // cannot be read), once its read answers.
  void setOnProblem(std::function<void(const QString& path, const std::exception_ptr& problem)> onProblem) {
    // Replaces the previous listener, so there is only one at a time. The listener reads the
    // reason by rethrowing the exception_ptr with std::rethrow_exception.
    onProblem_ = std::move(onProblem);
  }

 private:
  void showThumbnail();

  QLabel* thumbnail_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* extension_ = nullptr;
  QString path_;
  // showThumbnail takes no argument, so the picture is kept here for it to draw from.
  QImage image_;
  ConvertThumbnailSlot thumbnailLoad_{QSize(64, 64)};
  std::function<void(const QString&, const std::exception_ptr&)> onProblem_;
};

// The clear and start buttons of the video-to-GIF, SVG and ICO pages.
class ConvertActionBottomBar : public QWidget {
  Q_OBJECT

 public:
  struct Look {
    QString prefix;
    QString icon;
    // A bare pointer that look_ copies without its text, so the string must outlive the bar; a
    // string literal does. The same holds for busyKey.
    const char* idleKey;
    QString idleFallback;
    const char* busyKey;
    QString busyFallback;
  };
  ConvertActionBottomBar(Look look, QWidget* parent);
  // No onStart: the start button is disabled.
  void setState(bool hasFile, bool busy, std::function<void()> onClear, std::function<void()> onStart);
  [[nodiscard]] QPushButton* startButton() const { return start_; }

 private:
  Look look_;
  QPushButton* clear_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* ring_ = nullptr;
  // Kept as members because setState supplies them anew each time, so a click must reach the
  // latest pair and not the one from an earlier state.
  std::function<void()> onClear_;
  std::function<void()> onStart_;
};

// This and the two bars below add only a constructor and have no Q_OBJECT, so Qt's meta-object
// reports them as ConvertActionBottomBar and qobject_cast cannot tell them apart. Add the macro
// before giving one its own signals or slots.
class VideoToGifBottomBar final : public ConvertActionBottomBar {
 public:
  explicit VideoToGifBottomBar(QWidget* parent = nullptr);
};
class SvgConvertBottomBar final : public ConvertActionBottomBar {
 public:
  explicit SvgConvertBottomBar(QWidget* parent = nullptr);
};
class IcoGenerateBottomBar final : public ConvertActionBottomBar {
 public:
  explicit IcoGenerateBottomBar(QWidget* parent = nullptr);
};

}  // namespace features::convert_tools

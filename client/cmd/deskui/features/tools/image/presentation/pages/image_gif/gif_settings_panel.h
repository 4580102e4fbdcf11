#pragma once

// The GIF page's side panel: the frame delay with its rate, looping, the common size and the
// output. It keeps no state of its own: it shows the page's values, reports each change through
// its callback and is told the page's new values in place (a switch shows or hides its rows).

#include "core/i18n/i18n_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace features::image_tools {

class OutputFolderButton;
class SliderSettingTile;
class SwitchSettingTile;

struct GifSettingsPanelOptions final {
  const QWidget* context = nullptr;  // where the texts are looked up (the page)
  int frameDelay = 100;
  bool loop = true;
  int loopCount = 0;
  bool resize = false;
  int targetWidth = 480;
  int targetHeight = 320;
  QString outputFolder;
  QString fileName;
  // Each takes the tile's value and answers the value the page holds.
  std::function<int(int)> onFrameDelayChanged;
  std::function<int(int)> onLoopCountChanged;
  std::function<int(int)> onWidthChanged;
  std::function<int(int)> onHeightChanged;
  std::function<void(bool)> onLoopChanged;
  std::function<void(bool)> onResizeChanged;
  std::function<void(const QString&)> onFileNameChanged;
  std::function<void()> onSelectOutputDir;
};

class GifSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit GifSettingsPanel(GifSettingsPanelOptions options, QWidget* parent = nullptr);

  void setFrameDelay(int milliseconds);
  // Shows or hides the count and its note; the count is kept.
  void setLoop(bool on);
  void setResize(bool on);
  void setOutputFolder(const QString& folder);

 private:
  [[nodiscard]] QString text(const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) const;
  QWidget* buildFrameSection();
  QWidget* buildLoopSection();
  QWidget* buildSizeSection();
  QWidget* buildOutputSection();
  void showLoopCount(int count);

  GifSettingsPanelOptions options_;
  QPointer<SliderSettingTile> delay_;
  QPointer<QLabel> rate_;
  QPointer<SwitchSettingTile> loop_;
  QPointer<SliderSettingTile> loopCount_;
  QPointer<QLabel> loopNote_;
  QPointer<SwitchSettingTile> resize_;
  QPointer<SliderSettingTile> width_;
  QPointer<SliderSettingTile> height_;
  QPointer<OutputFolderButton> folder_;
};

}  // namespace features::image_tools

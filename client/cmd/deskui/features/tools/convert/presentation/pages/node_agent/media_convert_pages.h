/*
 * Declares three pages that fill in the hooks of SingleConvertPage, which keeps the chosen file,
 * the run state and the result cards. The base's setBottom() asks once for the preview and then
 * for the settings pane, and each render() calls renderPreview() before renderSettings(). A run
 * asks wantedOutputPath() for a path, then awaits send(). What a page holds itself is its own
 * settings and pointers to its widgets, which are null until those widgets are built.
 */
#pragma once

// The audio, video and video-to-GIF pages: one file each, converted by the node agent.

#include "features/tools/convert/presentation/pages/node_agent/single_convert_page.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include <QPointF>

namespace features::convert_tools {

// The decorative zig-zag of the audio card: four triangle periods across the width, the same for
// every file.
class WaveformPainter final {
 public:
  explicit WaveformPainter(QColor color) : color_(color) {}
  [[nodiscard]] static QList<QPointF> points(double width, double height);
  void paint(QPainter& painter, const QSizeF& size) const;
  // The colour is the only thing compared because points() is static: the shape follows from width
  // and height alone and cannot differ between two painters of one size.
  [[nodiscard]] bool shouldRepaint(const WaveformPainter& previous) const { return previous.color_ != color_; }

 private:
  QColor color_;
};

class AudioConvertPage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit AudioConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const AudioPanelState& settings() const { return settings_; }
  AudioConvertSettingsPanel* panel() const { return panel_; }

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  // Called before buildSettingsPane(), so nothing built here can count on the settings panel.
  QWidget* buildPreview() override;
  void renderPreview() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;

 private:
  AudioPanelState settings_;
  AudioConvertSettingsPanel* panel_ = nullptr;
  CtBox* card_ = nullptr;
  QLabel* cardTitle_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLabel* fileValue_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* sizeValue_ = nullptr;
};

// Does not override buildPreview(), so the base gets a null preview and adds nothing for it to the
// column.
class VideoConvertPage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit VideoConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& targetFormat() const { return format_; }
  void setTargetFormat(const QString& format);

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;

 private:
  QString format_ = QStringLiteral("MP4");
  VideoConvertSettingsPanel* panel_ = nullptr;
};

class VideoToGifPage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit VideoToGifPage(ConvertServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const GifPanelState& settings() const { return settings_; }
  [[nodiscard]] double startSeconds() const { return start_; }
  [[nodiscard]] double videoLength() const { return length_; }
  void setRange(double start, double duration);
  GifConvertSettingsPanel* panel() const { return panel_; }
  TimelineSelector* timeline() const { return timeline_; }

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  QWidget* buildPreview() override;
  void renderPreview() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  // Awaited before the base knows whether this pick is still the newest. What is read here may
  // belong to a file that a later pick or a clear has overtaken, so it must not yet replace the
  // values on show.
  QCoro::Task<> prepareFile(QString path) override;
  // Reached only when the pick is still current and the input path and size are already set, which
  // makes it the place to take over what prepareFile() found.
  void fileChosen() override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;

 private:
  GifPanelState settings_;
  double start_ = 0;
  double length_ = 30;
  double pendingLength_ = 30;
  GifConvertSettingsPanel* panel_ = nullptr;
  TimelineSelector* timeline_ = nullptr;
};

}  // namespace features::convert_tools

/*
 * Declares three single-picture converter pages that plug into SingleConvertPage by overriding its
 * protected hooks. Each page overrides how its settings are built and rendered, how the output
 * path is worked out, how the conversion is sent and how success or failure is worded. The SVG and
 * ICO pages also override the two preview hooks. The chosen settings live in the page as plain
 * members beside pointers to the widgets that belong to them.
 */
#pragma once

// The HEIC, SVG and ICO pages: one picture each, converted by the node agent's advanced image
// service, with app feedback besides the result card.

#include "features/tools/convert/presentation/pages/node_agent/single_convert_page.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include <memory>

namespace core::widgets {
// A forward declaration is enough here because this header only holds the type through a
// unique_ptr; the code that destroys it needs the full definition.
class KeyedRows;
}  // namespace core::widgets

namespace features::convert_tools {

class HeicConvertPage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit HeicConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& targetFormat() const { return format_; }
  [[nodiscard]] int quality() const { return quality_; }
  void setTargetFormat(const QString& format);
  void setQuality(int quality);

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  // Both paths are taken by value because a coroutine keeps its by-value parameters in its own
  // frame, so they stay valid after a suspension even if the caller's strings are gone.
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString successFeedback() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;
  [[nodiscard]] QString refusedWithoutError() const override;

 private:
  // A page starts on JPG at quality 90 until a setter changes it.
  QString format_ = QStringLiteral("JPG");
  int quality_ = 90;
  // The widget pointers start null, so code that can run before the widgets exist has to check
  // them.
  QLabel* title_ = nullptr;
  OutputDirectoryCard* folder_ = nullptr;
  FormatSelector* formats_ = nullptr;
  QLabel* hintIcon_ = nullptr;
  QLabel* hint_ = nullptr;
  SettingItem* qualityItem_ = nullptr;
  QualitySlider* slider_ = nullptr;
  QLabel* aboutTitle_ = nullptr;
  QLabel* aboutText_ = nullptr;
  OutputPreviewBox* preview_ = nullptr;
};

class SvgConvertPage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit SvgConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const SvgPanelState& settings() const { return settings_; }
  SvgConvertSettingsPanel* panel() const { return panel_; }

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  QWidget* buildPreview() override;
  void renderPreview() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString successFeedback() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;
  [[nodiscard]] QString refusedWithoutError() const override;

 private:
  SvgPanelState settings_;
  SvgConvertSettingsPanel* panel_ = nullptr;
  CtBox* card_ = nullptr;
  QLabel* cardTitle_ = nullptr;
  OutputPreviewBox* info_ = nullptr;
};

class IcoGeneratePage final : public SingleConvertPage {
  Q_OBJECT

 public:
  explicit IcoGeneratePage(ConvertServices services = {}, QWidget* parent = nullptr);
  // Declared here and defined elsewhere: an inline destructor would have to delete KeyedRows while
  // it is still an incomplete type.
  ~IcoGeneratePage() override;
  [[nodiscard]] const QList<int>& selectedSizes() const { return sizes_; }
  void toggleSize(int size);
  void selectPreset(const QString& id);

 protected:
  QWidget* buildSettingsPane() override;
  void renderSettings() override;
  QWidget* buildPreview() override;
  void renderPreview() override;
  [[nodiscard]] QString wantedOutputPath(const QString& input) const override;
  QCoro::Task<RunOutcome> send(QString input, QString output) override;
  [[nodiscard]] QString successText() const override;
  [[nodiscard]] QString successFeedback() const override;
  [[nodiscard]] QString failureText(const QString& error) const override;
  [[nodiscard]] QString refusedWithoutError() const override;

 private:
  QList<int> sizes_;
  IcoGenerateSettingsPanel* panel_ = nullptr;
  CtBox* card_ = nullptr;
  QLabel* cardTitle_ = nullptr;
  QWidget* squares_ = nullptr;
  // Members are destroyed before the QWidget base deletes its children, so the rows object goes
  // while the child widgets still exist.
  std::unique_ptr<core::widgets::KeyedRows> squareRows_;  // one square per size
  QList<int> shownSizes_;
};

}  // namespace features::convert_tools

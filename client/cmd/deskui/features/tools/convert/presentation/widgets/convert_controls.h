#pragma once

// The shared conversion controls: the result card, the progress card, the format chips, the
// settings rows, the quality slider, the output folder and file name cards, and the output
// preview box. Each shows what its owner passes and reports choices through callbacks.

#include "features/tools/convert/domain/convert_capability_policy.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QSlider;

namespace core::widgets {
template <class Row>
class KeyedRowList;
class ElidedText;
class ProgressRing;
}  // namespace core::widgets

namespace features::convert_tools {

class ConvertResultCard final : public CtBox {
  Q_OBJECT

 public:
  explicit ConvertResultCard(QWidget* parent = nullptr);
  // An action absent: its button is not shown.
  void setResult(bool success, const QString& message, std::optional<qint64> sourceSize = std::nullopt,
                 std::optional<qint64> convertedSize = std::nullopt, std::function<void()> onOpenFile = {},
                 std::function<void()> onOpenFolder = {});
  [[nodiscard]] QString badgeText() const;

 private:
  QLabel* icon_ = nullptr;
  QLabel* message_ = nullptr;
  CtBox* sizes_ = nullptr;
  QLabel* sourceCaption_ = nullptr;
  QLabel* sourceValue_ = nullptr;
  QLabel* convertedCaption_ = nullptr;
  QLabel* convertedValue_ = nullptr;
  QLabel* badge_ = nullptr;
  QWidget* actions_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPushButton* openFile_ = nullptr;
  std::function<void()> onOpenFile_;
  std::function<void()> onOpenFolder_;
};

class ConvertProgressIndicator final : public CtBox {
  Q_OBJECT

 public:
  explicit ConvertProgressIndicator(QWidget* parent = nullptr);
  // progress above 0: the fraction done; 0 or below: unknown (a spinning ring only).
  void setProgress(double progress, const QString& message);

 private:
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* percent_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

class FormatSelector final : public QWidget {
  Q_OBJECT

 public:
  FormatSelector(const QString& objectPrefix, std::function<void(const QString&)> onFormatSelected,
                 QWidget* parent = nullptr);
  // A chip is selected when its format equals the selected one exactly; chips show upper case.
  void setState(const QString& label, const QStringList& formats, const QString& selectedFormat);
  [[nodiscard]] ChoiceChips* chips() const { return chips_; }

 private:
  QLabel* label_ = nullptr;
  ChoiceChips* chips_ = nullptr;
};

class SettingItem final : public QWidget {
  Q_OBJECT

 public:
  SettingItem(const QString& icon, QWidget* content, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle = {});

 private:
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

class SwitchSettingItem final : public CtBox {
  Q_OBJECT

 public:
  SwitchSettingItem(const QString& objectName, const QString& icon, std::function<void(bool)> onChanged,
                    QWidget* parent = nullptr);
  void setState(const QString& title, const QString& subtitle, bool value);
  [[nodiscard]] QAbstractButton* toggle() const { return switch_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  ToggleSwitch* switch_ = nullptr;
  std::function<void(bool)> onChanged_;
};

class QualitySlider final : public QWidget {
  Q_OBJECT

 public:
  QualitySlider(const QString& objectName, std::function<void(int)> onChanged, QWidget* parent = nullptr);
  // Every whole value from min to max can be reached; chips for the presets, if any.
  void setState(int value, int min, int max, const QList<QualityPreset>& presets = {});
  [[nodiscard]] QSlider* slider() const { return slider_; }

 private:
  QSlider* slider_ = nullptr;
  QLabel* badge_ = nullptr;
  ChoiceChips* presets_ = nullptr;
  bool syncing_ = false;
  std::function<void(int)> onChanged_;
};

class OutputDirectoryCard final : public CtBox {
  Q_OBJECT

 public:
  OutputDirectoryCard(const QString& objectName, std::function<void()> onChange, QWidget* parent = nullptr);
  void setDirectory(const QString& directory, const QString& buttonText = {});
  void setChangeEnabled(bool enabled);
  // From this width on the button stands beside the path, below it under the path.
  static constexpr int kBesideFrom = 420;
  [[nodiscard]] bool changeBeside() const { return placedBeside_.value_or(true); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeChangeButton(bool beside);

  QLabel* title_ = nullptr;
  core::widgets::ElidedText* directory_ = nullptr;
  QPushButton* change_ = nullptr;
  QBoxLayout* row_ = nullptr;
  QBoxLayout* under_ = nullptr;
  std::optional<bool> placedBeside_;
};

class OutputFileNameCard final : public CtBox {
  Q_OBJECT

 public:
  OutputFileNameCard(const QString& fieldKey, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* field() const { return field_; }
  void setFieldEnabled(bool enabled);
  void retranslate();

 private:
  QLabel* label_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLabel* hint_ = nullptr;
};

// The "输出预览" box of the settings panels: rows of a muted name and a value.
class OutputPreviewRow;

class OutputPreviewBox final : public CtBox {
  Q_OBJECT

 public:
  explicit OutputPreviewBox(QWidget* parent = nullptr);
  ~OutputPreviewBox() override;
  // Rows are found by their name: a new value is set on the row that shows it.
  void setRows(const QString& title, const QList<std::pair<QString, QString>>& rows);

 private:
  QLabel* title_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<OutputPreviewRow>> lines_;
  QList<std::pair<QString, QString>> shown_;
};

}  // namespace features::convert_tools

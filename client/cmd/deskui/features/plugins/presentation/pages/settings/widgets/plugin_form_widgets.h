#pragma once

// The building blocks of the plugin pages' cards and forms: a card with a header row, a switch
// and its row, an integer field that takes only values in its range, a slider field on a grid of
// steps, a status error line and section titles. Colours come from the theme.

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QVBoxLayout;
class QHBoxLayout;
class QBoxLayout;

namespace features::plugin_manager {

class PluginSpinner;

// A card on the low surface with a rounded outline; add content to layout().
class PluginCard final : public QWidget {
  Q_OBJECT

 public:
  // icon: a Material glyph in the primary colour beside the bold title.
  PluginCard(const QString& icon, const QString& title, QWidget* parent = nullptr);
  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  [[nodiscard]] QHBoxLayout* header() const { return header_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  void setTitle(const QString& title);
  // A small spinner at the header's end.
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* body_ = nullptr;
  QHBoxLayout* header_ = nullptr;
  QLabel* title_ = nullptr;
  PluginSpinner* spinner_ = nullptr;
};

// A Material switch: a track and a thumb.
class PluginSwitch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PluginSwitch(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {48, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A title (and an optional subtitle in the hint colour) with a switch at the end; a click on the
// row toggles the switch.
class PluginSwitchRow final : public QWidget {
  Q_OBJECT

 public:
  PluginSwitchRow(const QString& title, const QString& subtitle, bool dense, QWidget* parent = nullptr);
  [[nodiscard]] PluginSwitch* toggle() const { return switch_; }
  void setTexts(const QString& title, const QString& subtitle);
  void setChecked(bool checked);
  [[nodiscard]] bool isChecked() const;

 signals:
  void toggled(bool checked);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  PluginSwitch* switch_ = nullptr;
};

// An outlined, dense integer field under its caption. Every edit that parses as an integer in
// [min, max] becomes the value; any other text is kept on screen and changes nothing.
class PluginNumberField final : public QWidget {
  Q_OBJECT

 public:
  PluginNumberField(const QString& label, int min, int max, int value, QWidget* parent = nullptr);
  [[nodiscard]] int value() const { return value_; }
  // Shows value as the field's text.
  void setValue(int value);
  void setLabel(const QString& label);
  [[nodiscard]] QLineEdit* edit() const { return edit_; }

 signals:
  void valueChanged(int value);

 private:
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  int min_;
  int max_;
  int value_;
};

// A label with the current value in bold at the end of the row, and under it a slider from min to
// max over `divisions` steps (max - min when none is given). Moving the slider makes the value at
// once. A value off the grid or out of range is shown as it is; the thumb sits at the nearest step.
class PluginSliderField final : public QWidget {
  Q_OBJECT

 public:
  PluginSliderField(const QString& label, int min, int max, std::optional<int> divisions, int value,
                    QWidget* parent = nullptr);
  [[nodiscard]] int value() const { return value_; }
  void setValue(int value);
  void setLabel(const QString& label);
  [[nodiscard]] QSlider* slider() const { return slider_; }
  // The value of a slider step.
  [[nodiscard]] int valueAt(int step) const;

 signals:
  void valueChanged(int value);

 private:
  QLabel* label_ = nullptr;
  QLabel* number_ = nullptr;
  QSlider* slider_ = nullptr;
  int min_;
  int max_;
  int divisions_;
  int value_;
};

// A small rounded label in one colour on a light tint of it, with an optional leading glyph.
class PluginTintChip final : public QWidget {
  Q_OBJECT

 public:
  using Color = std::function<QColor(const QWidget*)>;
  PluginTintChip(const QString& text, const QString& icon, Color color, QWidget* parent = nullptr, bool bold = false);
  void setText(const QString& text);
  [[nodiscard]] QString text() const;
  // Another glyph and colour, in place (a chip made with a glyph keeps one).
  void setLook(const QString& icon, Color color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColor();
  Color color_;
  QString icon_;
  QLabel* iconLabel_ = nullptr;
  QLabel* label_ = nullptr;
};

// A 12-point line in the status error colour; hidden while empty.
[[nodiscard]] QLabel* pluginErrorLine(QWidget* parent);
void setPluginErrorLine(QLabel* line, const std::optional<QString>& text);
// A field's refusal of what it holds, on its error line beside it: the line shows the text, the
// field carries it as its description and takes the focus back; an absent text clears both.
void setPluginFieldNotice(QWidget* field, QLabel* line, const std::optional<QString>& text);

// A section title in the title-small style.
[[nodiscard]] QLabel* pluginSectionTitle(const QString& text, QWidget* parent);
// A 12-point hint text.
[[nodiscard]] QLabel* pluginHintLabel(const QString& text, QWidget* parent);
// A horizontal rule in the outline variant colour.
[[nodiscard]] QWidget* pluginDivider(QWidget* parent);

// Lays two widgets side by side (with a gap) when the width allows, else one above the other.
class PluginPairRow final : public QWidget {
  Q_OBJECT

 public:
  PluginPairRow(QWidget* first, QWidget* second, int minSideBySide, int gap = 16, QWidget* parent = nullptr);
  [[nodiscard]] bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);
  QWidget* first_;
  QWidget* second_;
  int minSideBySide_;
  int gap_;
  bool sideBySide_ = true;
  QBoxLayout* layout_ = nullptr;
};

}  // namespace features::plugin_manager

#pragma once

// The settings side of an image tool page: the panel with its header and divided groups, the
// groups (optionally collapsible), and the setting rows (slider, switch, choice). Every row shows
// the page's value and reports each change through its callback; a row never changes its own
// value: the page sets it again.

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class WrapLayout;
}  // namespace core::widgets

namespace features::image_tools {

class SettingsPanel final : public QFrame {
  Q_OBJECT

 public:
  SettingsPanel(const QString& title, QList<QWidget*> children, QWidget* trailing = nullptr, QWidget* parent = nullptr);

  // Which edge carries the divider line: the left one beside the content, the top one below it.
  enum class Edge { left, top };
  [[nodiscard]] Edge edge() const { return edge_; }
  // The width outside an adaptive side panel for an offered width: 0.3 of it clamped to
  // 300..420 when wide, else the whole width.
  [[nodiscard]] static int widthOutsideSidePanel(int offeredWidth);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();

  Edge edge_ = Edge::top;
  QWidget* body_ = nullptr;
};

class SettingsSection final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title;
    std::optional<QString> subtitle;
    QString icon;
    QList<QWidget*> children;
    bool collapsible = false;
    bool initiallyExpanded = true;
  };
  explicit SettingsSection(Options options, QWidget* parent = nullptr);

  [[nodiscard]] bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

 private:
  QWidget* body_ = nullptr;
  QToolButton* toggle_ = nullptr;
  bool collapsible_ = false;
  bool expanded_ = true;
};

struct PresetValue final {
  QString label;
  double value = 0;
};

class SliderSettingTile final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString label;
    double value = 0;
    double min = 0;
    double max = 100;
    int divisions = 100;  // 0: continuous
    std::optional<QString> suffix;
    std::function<std::optional<QString>(double)> valueFormatter;
    std::function<void(double)> onChanged;
    QList<PresetValue> presets;
  };
  explicit SliderSettingTile(Options options, QWidget* parent = nullptr);

  // The page's new value; reports nothing.
  void setValue(double value);
  [[nodiscard]] double value() const { return options_.value; }
  [[nodiscard]] QString badgeText() const;
  // The value badge: the formatter's text, else the value truncated towards zero + suffix.
  [[nodiscard]] static QString badgeTextFor(double value, const std::optional<QString>& suffix,
                                            const std::function<std::optional<QString>(double)>& formatter);
  [[nodiscard]] QSlider* slider() const { return slider_; }
  [[nodiscard]] QList<QPushButton*> presetChips() const { return chips_; }

 private:
  void refresh();
  [[nodiscard]] int stepCount() const;
  [[nodiscard]] double valueOfStep(int step) const;
  [[nodiscard]] int stepOfValue(double value) const;

  Options options_;
  QLabel* badge_ = nullptr;
  QSlider* slider_ = nullptr;
  QList<QPushButton*> chips_;
  bool syncing_ = false;
};

// A painted on/off switch that shows the value it is given and asks for the other one.
class SettingSwitch final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingSwitch(QWidget* parent = nullptr);
  void setOn(bool on);
  [[nodiscard]] bool isOn() const { return on_; }
  [[nodiscard]] QSize sizeHint() const override { return {44, 24}; }

 signals:
  void toggleRequested(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool on_ = false;
};

class SwitchSettingTile final : public QFrame {
  Q_OBJECT

 public:
  struct Options {
    QString title;
    QString subtitle;
    bool value = false;
    std::function<void(bool)> onChanged;
    QString icon;  // none when empty
  };
  explicit SwitchSettingTile(Options options, QWidget* parent = nullptr);

  void setValue(bool value);
  [[nodiscard]] bool value() const { return options_.value; }
  [[nodiscard]] SettingSwitch* toggle() const { return switch_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refreshIcon();
  Options options_;
  QLabel* icon_ = nullptr;
  SettingSwitch* switch_ = nullptr;
};

// A choice among options, as chips or a dropdown; values travel as QVariant (see SelectSettingTile).
class SelectSettingTileBase : public QWidget {
  Q_OBJECT

 public:
  struct Choice {
    QString label;
    QVariant value;
    QString icon;
  };
  struct Options {
    QString label;
    std::optional<QString> subtitle;
    QVariant value;
    QList<Choice> options;
    std::function<void(const QVariant&)> onChanged;
    bool useDropdown = false;
  };
  explicit SelectSettingTileBase(Options options, QWidget* parent = nullptr);

  void setValue(const QVariant& value);
  [[nodiscard]] QList<QPushButton*> chips() const { return chips_; }
  [[nodiscard]] QComboBox* dropdown() const { return dropdown_; }

 private:
  void refresh();
  Options options_;
  QList<QPushButton*> chips_;
  QComboBox* dropdown_ = nullptr;
};

template <class T>
struct SelectOption final {
  QString label;
  T value;
  QString icon;
};

// The typed face of the choice row: T is compared with ==, carried in a QVariant.
template <class T>
class SelectSettingTile final : public SelectSettingTileBase {
 public:
  SelectSettingTile(QString label, std::optional<QString> subtitle, T value, QList<SelectOption<T>> options,
                    std::function<void(T)> onChanged, bool useDropdown = false, QWidget* parent = nullptr)
      : SelectSettingTileBase(toBase(std::move(label), std::move(subtitle), value, options, std::move(onChanged),
                                     useDropdown),
                              parent) {}
  void setTypedValue(const T& value) { setValue(QVariant::fromValue(value)); }

 private:
  static Options toBase(QString label, std::optional<QString> subtitle, const T& value,
                        const QList<SelectOption<T>>& options, std::function<void(T)> onChanged, bool useDropdown) {
    Options base{std::move(label), std::move(subtitle), QVariant::fromValue(value), {}, {}, useDropdown};
    for (const auto& option : options) {
      base.options.append({option.label, QVariant::fromValue(option.value), option.icon});
    }
    base.onChanged = [onChanged = std::move(onChanged)](const QVariant& v) {
      if (onChanged) {
        onChanged(v.value<T>());
      }
    };
    return base;
  }
};

}  // namespace features::image_tools

#pragma once

// A one-line field whose text the page owns: the page's value is written into the field only
// when it changes (not on every rebuild), so what the user types stays until the page says
// otherwise; a changed value replaces the text and puts the cursor at its end.

#include <QLineEdit>
#include <QString>
#include <QValidator>

#include <functional>

namespace features::image_tools {

class ControlledSettingTextField final : public QLineEdit {
  Q_OBJECT

 public:
  struct Options {
    QString value;
    std::function<void(const QString&)> onChanged;
    QString label;        // accessible name
    QString placeholder;  // hint
    QValidator* validator = nullptr;  // input filter; the field takes it over
  };
  explicit ControlledSettingTextField(Options options, QWidget* parent = nullptr);

  // The page's value after a rebuild.
  void setValue(const QString& value);
  [[nodiscard]] const QString& lastWidgetValue() const { return lastWidgetValue_; }

 private:
  std::function<void(const QString&)> onChanged_;
  QString lastWidgetValue_;
};

}  // namespace features::image_tools

#pragma once

// A labelled single-line field of the forms: the label above an outlined field with a leading
// icon, an optional visibility toggle for secrets, an optional counter and a supporting line.
// The label is also the field's accessible name; the automation key is only its object name.

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

namespace core::widgets {

class AppTextField final : public QWidget {
  Q_OBJECT

 public:
  explicit AppTextField(QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void clear();

  // The caption and the accessible name.
  void setLabel(const QString& label);
  [[nodiscard]] QString label() const;
  // Without the caption above the field (a caller that lays out its own); the label still
  // names the field.
  void setCaptionVisible(bool visible);
  void setPlaceholder(const QString& placeholder);
  void setLeadingIcon(const QString& materialIcon);
  // The automation key: the line edit's object name.
  void setKey(const QString& key);
  // A line under the field (a hint); hidden when empty.
  void setSupportingText(const QString& text);
  // At most length characters; with a counter "n/length" when shown.
  void setMaxLength(int length, bool showCounter);

  // Hidden with "•", no suggestions, no completion, no learning of the input method. With a
  // toggle the trailing eye shows and hides the text; toggleTip names it, and Tab reaches it.
  void setSecret(bool withToggle, const QString& toggleTip = {});
  [[nodiscard]] bool isTextHidden() const;
  void setTextHidden(bool hidden);
  [[nodiscard]] QAction* visibilityToggle() const { return toggle_; }
  // No suggestions or completion (codes, captcha answers), shown in clear.
  void setNoSuggestions();

 signals:
  void textEdited(const QString& text);
  void returnPressed();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();
  void updateCounter();
  void placeLeadingIcon();

  QLabel* caption_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* supporting_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* leadingIcon_ = nullptr;
  QAction* toggle_ = nullptr;
  QString icon_;
  QString toggleTip_;
};

}  // namespace core::widgets

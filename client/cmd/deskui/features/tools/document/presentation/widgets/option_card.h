#pragma once

// The settings card of the PDF tool pages: an icon and a title (with an optional help icon whose
// tooltip explains the setting) above the setting's own control, on a rounded tinted box.

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace features::document_tools {

class OptionCard final : public QFrame {
 public:
  OptionCard(const QString& icon, QWidget* child, QWidget* parent = nullptr);
  // Shown on at most two lines, the second cut with an ellipsis; the whole title is its name.
  void setTitle(const QString& title);
  [[nodiscard]] const QString& title() const { return fullTitle_; }
  // Empty: no help icon.
  void setTooltip(const QString& tooltip);
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* helpIcon() const { return help_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitTitle();

  QString fullTitle_;
  QLabel* title_ = nullptr;
  QLabel* help_ = nullptr;
  QWidget* child_ = nullptr;
};

}  // namespace features::document_tools

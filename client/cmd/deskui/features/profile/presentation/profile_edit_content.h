#pragma once

// The building blocks of the profile page: a titled section on a card, a tappable entry, and
// the real-name section that follows the node agent's verification state.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_models.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::identity {

// A header row (icon and title; the title in the error colour for danger) above a card.
[[nodiscard]] QWidget* profileSection(const QString& name, const QString& icon, const QString& title, QWidget* content,
                                      bool danger = false);

// A row with a leading icon, a title over a subtitle and a chevron; the whole row is the button.
class ProfileEntryRow final : public QAbstractButton {
  Q_OBJECT

 public:
  ProfileEntryRow(const QString& icon, bool danger, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  bool danger_;
  QString subtitle_;
};

// The content of the real-name section: a spinner, the failure with a refresh button, or the
// view of the status (with the verify button where one is offered).
class RealNameStatusView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Tone { neutral, success, warning, error };

  explicit RealNameStatusView(std::function<void()> openVerifyDialog, QWidget* parent = nullptr);

  // "loading", "failed", or the status's name ("notVerified", ...).
  [[nodiscard]] QString shownState() const { return shown_; }
  // The texts of the shown entry, top to bottom.
  [[nodiscard]] QStringList shownTexts() const;

 protected:
  void updateView() override;

 private:
  // The entry of a status: a leading mark (on a tinted square unless plain), a title in the
  // tone's colour, and the lines below it.
  struct Entry final {
    QString icon;
    Tone iconTone = Tone::neutral;
    bool square = false;
    QString title;
    Tone titleTone = Tone::neutral;
    QStringList lines;
  };
  void showEntry(const Entry& entry);
  void applyLook();

  std::function<void()> openVerifyDialog_;
  QVBoxLayout* column_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* entry_ = nullptr;
  QLabel* mark_ = nullptr;
  QLabel* heading_ = nullptr;
  QVBoxLayout* lines_ = nullptr;
  QList<QLabel*> lineLabels_;
  QToolButton* refresh_ = nullptr;
  QPushButton* verify_ = nullptr;
  QPushButton* retry_ = nullptr;
  Entry entryShown_;
  QString shown_;
};

}  // namespace features::identity

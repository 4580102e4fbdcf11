#pragma once

// Asks for the secrets that the selected skills hand to their scripts for one run. It shows
// which script receives each value and that script's SHA-256, and needs an explicit consent to
// one execution. It returns the values as bytes; nothing typed outlives the dialog.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_stream.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace features::agent {

// "SHA-256: " and 64 lower-case hexadecimal digits for a 32-byte digest.
[[nodiscard]] QString skillSecretDigestLine(const QByteArray& sha256);

class SkillSecretInputDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SkillSecretInputDialog(QWidget* parent, QList<SkillSecretInputRequirement> requirements);
  ~SkillSecretInputDialog() override;

  // Consent given and every required field holds text (a space counts).
  [[nodiscard]] bool canSubmit() const;
  // Builds the inputs, clearing each field as its value is taken, and closes; nothing when the
  // dialog cannot submit.
  void submit();
  // The values of an authorised dialog; none otherwise.
  [[nodiscard]] std::optional<QList<RunSkillSecretInput>> takeResult();

  [[nodiscard]] const QList<QLineEdit*>& fields() const { return fields_; }
  [[nodiscard]] QCheckBox* confirmation() const { return confirm_; }
  [[nodiscard]] QPushButton* authorizeButton() const { return authorize_; }

 protected:
  void done(int result) override;

 private:
  struct Parts {
    Options options;
    QList<QLineEdit*> fields;
    QCheckBox* confirm = nullptr;
    QPushButton* authorize = nullptr;
    QPushButton* cancel = nullptr;
  };
  static Parts buildParts(QWidget* parent, const QList<SkillSecretInputRequirement>& requirements);
  SkillSecretInputDialog(QWidget* parent, QList<SkillSecretInputRequirement> requirements, Parts built);
  void clearFields();
  void refreshSubmit();

  QList<SkillSecretInputRequirement> requirements_;
  QList<QLineEdit*> fields_;
  QCheckBox* confirm_;
  QPushButton* authorize_;
  QPushButton* cancel_;
  std::optional<QList<RunSkillSecretInput>> result_;
};

// An empty list for no requirements, without a dialog; none when the user declined.
QCoro::Task<std::optional<QList<RunSkillSecretInput>>> showSkillSecretInputDialog(
    QWidget* context, QList<SkillSecretInputRequirement> requirements);

}  // namespace features::agent

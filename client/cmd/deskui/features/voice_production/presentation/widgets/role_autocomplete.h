#pragma once

// A role-name field with suggestions: the known names that contain the typed text (ignoring case),
// and, for a name that is not exactly known, an entry that creates its profile through the add-role
// dialog. The field writes into the caller's line edit.

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStandardItemModel;

namespace features::voice_production {

class RoleAutocomplete final : public QLineEdit {
  Q_OBJECT

 public:
  // addPrefix is the text before the typed name in the create entry ("新增角色: ").
  RoleAutocomplete(QString projectId, QString addPrefix, QWidget* parent = nullptr);

  void setKnownRoles(QStringList roles);
  [[nodiscard]] const QStringList& knownRoles() const { return known_; }
  // The current suggestions, as the list shows them.
  [[nodiscard]] QStringList suggestions() const;
  // What choosing an entry does; the create entry opens the add-role dialog.
  QCoro::Task<void> choose(QString entry);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void refreshSuggestions();

  QString projectId_;
  QString addPrefix_;
  QStringList known_;
  QStandardItemModel* model_;
  QCompleter* completer_;
};

}  // namespace features::voice_production

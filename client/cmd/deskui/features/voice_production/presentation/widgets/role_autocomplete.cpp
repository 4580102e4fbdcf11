/*
 * Rebuilds its own list of matching role names as the text is edited and shows it in a popup, then
 * turns the picked row into the field's text. Typing leads through refreshSuggestions() to the
 * popup; a pick leads to choose(), which writes the name or first awaits the add-role dialog.
 */
#include "features/voice_production/presentation/widgets/role_autocomplete.h"

#include "core/state/consumer.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPointer>
#include <QStandardItemModel>

namespace features::voice_production {

RoleAutocomplete::RoleAutocomplete(QString projectId, QString addPrefix, QWidget* parent)
    : QLineEdit(parent),
      projectId_(std::move(projectId)),
      addPrefix_(std::move(addPrefix)),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(this)) {
  setObjectName(QStringLiteral("voice_role_autocomplete"));
  completer_->setModel(model_);
  // The rows come already filtered from roleSuggestions(). The completer's own prefix match would
  // drop the create entry, which does not begin with the typed text.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setWidget(this);
  connect(this, &QLineEdit::textEdited, this, [this] {
    refreshSuggestions();
    if (model_->rowCount() > 0) completer_->complete();
  });
  connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
    (void)choose(index.data(Qt::UserRole).toString());
  });
}

void RoleAutocomplete::setKnownRoles(QStringList roles) {
  known_ = std::move(roles);
  refreshSuggestions();
}

QStringList RoleAutocomplete::suggestions() const {
  QStringList out;
  for (int i = 0; i < model_->rowCount(); ++i) out.append(model_->item(i)->data(Qt::UserRole).toString());
  return out;
}

void RoleAutocomplete::refreshSuggestions() {
  model_->clear();
  for (const auto& entry : roleSuggestions(known_, text(), addPrefix_)) {
    auto* item = new QStandardItem(entry);
    item->setData(entry, Qt::UserRole);
    item->setEditable(false);
    // A known role whose name happens to begin with the prefix is an ordinary entry; choose()
    // makes the same test.
    if (entry.startsWith(addPrefix_) && !known_.contains(entry)) {
      QFont italic = font();
      italic.setItalic(true);
      item->setFont(italic);
    }
    model_->appendRow(item);
  }
  // 36% of the window within limits: a width of 600 gives 216, and 1000 gives 360, cut to 260.
  const int width = std::clamp(static_cast<int>(window()->width() * 0.36), 180, 260);
  completer_->popup()->setMinimumWidth(width);
}

void RoleAutocomplete::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // setText() emits no textEdited, so the rows may lag behind the text until now.
  refreshSuggestions();
}

QCoro::Task<void> RoleAutocomplete::choose(QString entry) {
  QPointer<RoleAutocomplete> self(this);
  if (entry.startsWith(addPrefix_) && !known_.contains(entry)) {
    // With the prefix "新增角色: ", the entry "新增角色: Li" gives "Li".
    const QString name = entry.mid(addPrefix_.size());
    const QString previous = text();
    const auto saved = co_await showAddRoleDialog(this, projectId_, name);
    if (!self) co_return;
    // The completer may have written the entry into the field; what stands is what was there.
    setText(saved ? saved->role : previous);
    // setText() does not emit textEdited, so listeners are told here, but not after a cancelled
    // dialog.
    if (saved) emit textEdited(text());
    co_return;
  }
  setText(entry);
  emit textEdited(entry);
}

}  // namespace features::voice_production

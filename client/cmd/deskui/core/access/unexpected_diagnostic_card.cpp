/*
 * Builds a fixed card of a title, one row with a diagnostic code and a sentence. The code is set
 * once, while the other texts are filled in by followTexts and replaced when the text table
 * changes.
 */
#include "core/access/unexpected_diagnostic_card.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::access {

// The value label takes the spare width, and both labels show plain text so that markup in a value
// stays literal.
QWidget* diagnosticRow(const QString& label, const QString& value, const QString& key, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::lg);
  auto* name = new QLabel(label, row);
  name->setTextFormat(Qt::PlainText);
  // Disabling the label only dims it, to set it apart from the value.
  name->setEnabled(false);
  auto* shown = new QLabel(value, row);
  shown->setTextFormat(Qt::PlainText);
  shown->setObjectName(key);
  // Lets the user select the value and copy it.
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(name);
  layout->addWidget(shown, 1);
  return row;
}

UnexpectedDiagnosticCard::UnexpectedDiagnosticCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("diagnostics_status_card"));
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::all(Spacing::xl));
  layout->setSpacing(Spacing::md);
  auto* title = new QLabel(this);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  layout->addWidget(title);
  auto* row = diagnosticRow(QString(), QStringLiteral("VT-2000"), QStringLiteral("diagnostics_code"), this);
  // findChild returns the first match, and diagnosticRow creates the name label before the value.
  // Were that order swapped, the translation below would overwrite the code.
  auto* name = row->findChild<QLabel*>();
  layout->addWidget(row);
  auto* sentence = new QLabel(this);
  sentence->setWordWrap(true);
  layout->addWidget(sentence);
  // Looked up without fallbacks: the texts come from the translation files.
  i18n::followTexts(this, [title, name, sentence](const std::optional<i18n::I18nService>& table) {
    title->setText(i18n::tr(table, QStringLiteral("settings.diagnostics.status.unavailable")));
    name->setText(i18n::tr(table, QStringLiteral("settings.diagnostics.code")));
    sentence->setText(i18n::tr(table, QStringLiteral("settings.diagnostics.failure.internal")));
  });
}

}  // namespace core::access

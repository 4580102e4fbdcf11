#include "core/access/unexpected_diagnostic_card.h"

#include "core/i18n/i18n_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace core::access {

QWidget* diagnosticRow(const QString& label, const QString& value, const QString& key, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* name = new QLabel(label, row);
  name->setEnabled(false);
  auto* shown = new QLabel(value, row);
  shown->setObjectName(key);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(name);
  layout->addWidget(shown, 1);
  return row;
}

UnexpectedDiagnosticCard::UnexpectedDiagnosticCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("diagnostics_status_card"));
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  // Looked up without fallbacks: the diagnostics page owns these texts.
  auto* title = new QLabel(i18n::tr(this, QStringLiteral("settings.diagnostics.status.unavailable")), this);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  layout->addWidget(title);
  layout->addWidget(diagnosticRow(i18n::tr(this, QStringLiteral("settings.diagnostics.code")),
                                  QStringLiteral("VT-2000"), QStringLiteral("diagnostics_code"), this));
  auto* sentence = new QLabel(i18n::tr(this, QStringLiteral("settings.diagnostics.failure.internal")), this);
  sentence->setWordWrap(true);
  layout->addWidget(sentence);
}

}  // namespace core::access

/*
 * Supplies the building blocks of the translation pages: a tab body with a wide and a compact
 * layout, themed colours, cards, chips and message bands, and helpers for language names and the
 * clipboard. A tab keeps one set of panels and moves them between the two layouts: release
 * detaches them, the caller adds them to the row or the column, and show reveals the matching
 * container. Chips and bands register a theme callback that rebuilds their style sheet, while the
 * colour functions read the theme only when called. A band keeps its warning or error state in a
 * dynamic property, which the painting code reads back on each repaint.
 */
#include "features/translation/presentation/widgets/translation_parts.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/translation/domain/models/translation_models.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

// Both containers go into outer and neither is hidden here, so show must run before the tab
// appears or the two would be stacked.
TranslationTabArrangement::TranslationTabArrangement(QWidget* tab, QVBoxLayout* outer, const QString& compactKey) {
  wide = new QWidget(tab);
  row = new QHBoxLayout(wide);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  row->setSpacing(Spacing::xl);
  auto* scroll = new QScrollArea(tab);
  scroll->setObjectName(compactKey);
  // Lets the holder grow to the viewport, which gives the column's stretch spare height to absorb.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column->setSpacing(Spacing::lg);
  // The stretch keeps panels packed at the top. Panels have to be inserted before it, since one
  // appended later would sit below the spare space.
  column->addStretch(1);
  scroll->setWidget(holder);
  narrow = scroll;
  outer->addWidget(wide);
  outer->addWidget(narrow);
}

// Removing a widget from a layout that doesn't hold it does nothing, so callers needn't know which
// arrangement is current. The panels keep their parent and visibility until they are added
// elsewhere.
void TranslationTabArrangement::release(std::initializer_list<QWidget*> panels) const {
  for (auto* panel : panels) {
    row->removeWidget(panel);
    column->removeWidget(panel);
    // Height limits set for one arrangement would otherwise carry over into the next.
    panel->setMinimumHeight(0);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void TranslationTabArrangement::show(bool compact) const {
  wide->setVisible(!compact);
  narrow->setVisible(compact);
}

// The result is a snapshot, so a caller that stores it must ask again after a theme change.
QColor translationPrimary(const QWidget* context) {
  return core::theme::toQColor(core::theme::ThemeContextX::scheme(context).primary);
}

QColor translationError(const QWidget* context) {
  return core::theme::toQColor(core::theme::ThemeContextX::scheme(context).error);
}

QColor translationWarning(const QWidget* context) {
  return core::theme::toQColor(core::theme::ThemeContextX::statusVisual(context).warning);
}

QFrame* translationCard(QWidget* parent, const QString& key) {
  auto* card = new QFrame(parent);
  card->setObjectName(key);
  core::widgets::styleBox(
      card, key,
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant); }, 1,
      10);
  return card;
}

QLabel* translationChip(QWidget* parent, const QString& text) {
  auto* chip = core::widgets::plainLabel(text, parent);
  chip->setObjectName(QStringLiteral("translation_language_chip"));
  chip->setContentsMargins(6, 1, 6, 1);
  // Fixed in both directions keeps the chip at its size hint instead of stretching with the
  // layout.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  chip->setAttribute(Qt::WA_StyledBackground);
  core::theme::setTextRole(chip, core::theme::TextRole::labelSmall);
  core::theme::onThemeChange(chip, [chip] {
    const auto& scheme = core::theme::ThemeContextX::scheme(chip);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; }")
                            .arg(core::theme::toQColor(scheme.secondaryContainer).name(),
                                 core::theme::toQColor(scheme.onSecondaryContainer).name()));
  });
  return chip;
}

namespace {

// The object name forms the style selector, so it must be set before this runs. With the name
// "band" the rules become "#band { ... }" and "#band QLabel { ... }", which confines the fill to
// the band and the ink to its labels. HexArgb keeps the fill's alpha, which plain name() would
// drop.
void paintTranslationBand(core::widgets::OutsideTextLabel* band) {
  const bool warning = band->property("warning").toBool();
  const auto& scheme = core::theme::ThemeContextX::scheme(band);
  const auto& status = core::theme::ThemeContextX::statusVisual(band);
  const QColor fill = core::theme::toQColor(warning ? status.warningBackground : scheme.errorContainer);
  const QColor ink = core::theme::toQColor(warning ? status.warningText : scheme.onErrorContainer);
  band->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; } #%1 QLabel { color: %3; }")
                          .arg(band->objectName(), fill.name(QColor::HexArgb), ink.name()));
}

}  // namespace

// The band starts hidden and in the error colours, because an unset "warning" property reads as
// false.
core::widgets::OutsideTextLabel* translationErrorBand(QWidget* parent, const QString& key) {
  auto* band = new core::widgets::OutsideTextLabel(parent);
  band->setObjectName(key);
  band->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  band->setAttribute(Qt::WA_StyledBackground);
  core::theme::setTextRole(band->label(), core::theme::TextRole::bodySmall);
  core::theme::onThemeChange(band, [band] { paintTranslationBand(band); });
  band->hide();
  return band;
}

void setTranslationBandWarning(core::widgets::OutsideTextLabel* band, bool warning) {
  // Skips rebuilding the style sheet when the state is unchanged.
  if (band->property("warning").toBool() == warning) return;
  band->setProperty("warning", warning);
  paintTranslationBand(band);
}

// A name is translated only if both code and name match a built-in entry. A known code with a
// different name is shown as given, so a custom label isn't overwritten. For a matching code "de"
// the key is "translation.language.de", with name as the fallback.
QString shownLanguageName(const QWidget* context, const QString& code, const QString& name) {
  for (const auto& builtIn : defaultTranslationLanguages()) {
    if (builtIn.code == code && builtIn.name == name) {
      return core::i18n::tr(context, QStringLiteral("translation.language.") + code, name);
    }
  }
  return name;
}

void copyTranslationText(QWidget* context, const QString& text, const QString& message) {
  QGuiApplication::clipboard()->setText(text);
  // The copy has already happened by now, so without a scope only the confirmation message is
  // lost.
  if (auto* scope = core::state::findScope(context)) scope->read(core::feedback::appFeedbackProvider.notifier()).info(message);
}

}  // namespace features::translation

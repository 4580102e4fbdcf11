/*
 * Stacks the four debug cards in a scroll area and carries text from one to another. The tokenize
 * card pushes its text into tokenizeText_ through a callback, and the language card pulls it from
 * there through a second one, so neither card knows the other.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/debug_tab_page.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>

#include "core/theme/spacing.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/chunk/chunk_split_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/language/language_detection_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/spacy/spacy_extraction_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;

namespace features::plugin_manager::analysis {

DebugTab::DebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_debug_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

// Fills the layout made in the constructor, and the card accessors return null until it has run.
void DebugTab::attachedToScope() {
  auto scrolled = pmScrolledColumn(this, QMargins(16, 16, 16, 24), 16);
  scrolled.scroll->setObjectName(QStringLiteral("analysis_debug_list"));
  // Empties itself when the tab is destroyed; a late call from a card then does nothing or gets an
  // empty string.
  QPointer<DebugTab> self(this);
  tokenize_ = new TokenizeCard(
      [self](const QString& text) {
        if (self) {
          self->tokenizeText_ = text;
        }
      },
      scrolled.holder);
  chunk_ = new ChunkSplitCard(scrolled.holder);
  language_ = new LanguageDetectionCard([self] { return self ? self->tokenizeText_ : QString(); }, scrolled.holder);
  spacy_ = new SpacyExtractionCard(scrolled.holder);
  for (QWidget* card : {static_cast<QWidget*>(tokenize_), static_cast<QWidget*>(chunk_), static_cast<QWidget*>(language_),
                        static_cast<QWidget*>(spacy_)}) {
    scrolled.column->addWidget(card);
  }
  // Takes up spare height, so that the cards stay at the top.
  scrolled.column->addStretch(1);
  scrolled.scroll->setWidget(scrolled.holder);
  layout()->addWidget(scrolled.scroll);
}

}  // namespace features::plugin_manager::analysis

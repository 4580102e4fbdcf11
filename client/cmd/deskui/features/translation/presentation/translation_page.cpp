/*
 * Builds the frame of the translation workbench: a header with the title and connection state, the
 * tab strip, two bars shared by the tabs, and the tab content. The constructor makes each widget
 * once and leaves most texts empty for updateView(), which fills them from the providers it
 * watches. A tab change reaches followTab() through the tab view's signal, and a resize reaches
 * arrangeChip(). Tabs are known by position throughout, so the order in which they are added is a
 * contract between these methods.
 */
#include "features/translation/presentation/translation_page.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/pages/tabs/text_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_text.h"
#include "features/translation/presentation/widgets/translation_parts.h"
#include "features/translation/presentation/widgets/translation_selectors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

TranslationPage::TranslationPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(Spacing::xlPlus, Spacing::lg, Spacing::xlPlus, Spacing::xs);
  title_ = core::widgets::plainLabel(QString(), this);
  title_->setObjectName(QStringLiteral("translation_page_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  // The stretch of 1 gives the title the spare width, which pushes the chip to the far end.
  header->addWidget(title_, 1);
  chipIcon_ = new QLabel(this);
  chipIcon_->setFixedSize(16, 16);
  chip_ = core::widgets::plainLabel(QString(), this);
  chip_->setObjectName(QStringLiteral("translation_connection_chip"));
  core::theme::setTextRole(chip_, core::theme::TextRole::labelMedium);
  header->addWidget(chipIcon_);
  header->addWidget(chip_);
  // Starts in the disconnected look; updateView() sets the icon, colour and text that hold.
  chipButton_ = core::widgets::themedIconButton(this, QStringLiteral("translation_connection_icon"), QStringLiteral("cloud_off"),
                                                20, translationError);
  chipButton_->setFocusPolicy(Qt::NoFocus);  // it does nothing when pressed
  header->addWidget(chipButton_);
  column->addLayout(header);

  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->setObjectName(QStringLiteral("translation_tabs"));
  // The bars sit between the tab strip and the content.
  modeBar_ = new QWidget(this);
  // Each bar is a widget rather than a bare layout, so that one setVisible() takes the row and its
  // margins out of the column.
  auto* modeRow = new QHBoxLayout(modeBar_);
  modeRow->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::xl, Spacing::none);
  mode_ = new TranslationModeSelector(modeBar_);
  modeRow->addWidget(mode_);
  langBar_ = new QWidget(this);
  auto* langRow = new QVBoxLayout(langBar_);
  langRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::sm));
  languages_ = new LanguagePairSelector(langBar_);
  langRow->addWidget(languages_);
  // The strip is placed in this column apart from its tab view, which is what lets the two bars
  // stand between them.
  column->addWidget(tabs_->tabBar());
  column->addWidget(modeBar_);
  column->addWidget(langBar_);
  column->addWidget(tabs_, 1);

  // The order here fixes the indices: 0 text, 1 file, 2 subtitle, 3 detection. Each tab is handed
  // over as a factory, so the tab view decides when to build it.
  tabs_->addTab(ttr(this, "translation.tab_text", "文本翻译"), [] { return new TextTranslationTab; });
  tabs_->addTab(ttr(this, "translation.tab_file", "文件翻译"), [] { return new FileTranslationTab; });
  tabs_->addTab(ttr(this, "translation.tab_subtitle", "字幕翻译"), [] { return new SubtitleTranslationTab; });
  tabs_->addTab(ttr(this, "translation.tab_detect", "语言检测"), [] { return new LanguageDetectTab; });
  connect(tabs_, &core::widgets::LazyTabView::currentChanged, this, [this](int index) { followTab(index); });
  setupTabIcons();
  // The signal is connected after the tabs are added, so a change made while adding them would go
  // unheard; the first tab is therefore applied by hand.
  followTab(0);
  arrangeChip();
}

void TranslationPage::setupTabIcons() {
  static constexpr const char* kIcons[] = {"translate", "upload_file_outlined", "subtitles_outlined", "language"};
  // An icon is drawn in a fixed ink, so it has to be made again from the current scheme when the
  // theme changes.
  core::theme::onThemeChange(this, [this] {
    const QColor ink = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant);
    // The bound must equal both the length of kIcons and the number of tabs.
    for (int i = 0; i < 4; ++i) {
      tabs_->tabBar()->setTabIcon(i, core::theme::MaterialIcons::icon(QString::fromLatin1(kIcons[i]), ink, 18));
    }
  });
}

void TranslationPage::arrangeChip() {
  // Below 600 px of window the chip shrinks to its icon.
  const bool compact = core::layout::BreakpointContextX::isCompact(this);
  // The two forms exclude each other. updateView() fills both whichever is showing, so a switch
  // needs no new text or icon.
  chipIcon_->setVisible(!compact);
  chip_->setVisible(!compact);
  chipButton_->setVisible(compact);
}

void TranslationPage::showTab(int index) { tabs_->setCurrentIndex(index); }

void TranslationPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Wide pages share the width among the tabs; narrower ones scroll them from the start.
  const bool wide = width() >= 1200;
  // At a page width of 1200 the tabs expand and lose their scroll buttons; at 1199 it is the
  // reverse.
  tabs_->tabBar()->setExpanding(wide);
  tabs_->tabBar()->setUsesScrollButtons(!wide);
  arrangeChip();
}

void TranslationPage::followTab(int index) {
  // Neither bar on the language detection tab.
  modeBar_->setVisible(index != 3);
  langBar_->setVisible(index != 3);
  // The one selector serves several tabs, so it must hear of each change to show the pair that
  // belongs to the tab.
  languages_->setTabIndex(index);
}

void TranslationPage::updateView() {
  // The supported languages are watched for the dependency alone; their value is dropped here.
  const auto table = watch(core::i18n::effectiveI18nProvider);
  (void)watch(supportedLanguagesProvider);
  core::widgets::setPlainText(title_, ttr(table, "translation.title", "翻译工作台"));
  tabs_->setTabText(0, ttr(table, "translation.tab_text", "文本翻译"));
  tabs_->setTabText(1, ttr(table, "translation.tab_file", "文件翻译"));
  tabs_->setTabText(2, ttr(table, "translation.tab_subtitle", "字幕翻译"));
  tabs_->setTabText(3, ttr(table, "translation.tab_detect", "语言检测"));
  // The chip reads whether the connector holds a channel, as the page is built.
  const auto* connector = watch(core::connection::nodeAgentConnectorProvider);
  // No connector at all counts as disconnected. This one flag picks text, icon and colour, so the
  // three agree.
  const bool channel = connector != nullptr && connector->hasChannel();
  const QString text = channel ? ttr(table, "translation.connected", "已连接") : ttr(table, "translation.disconnected", "未连接");
  core::widgets::setPlainText(chip_, text);
  const QString icon = channel ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off");
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  // The colour is baked into the pixmap, and the device pixel ratio goes along so that 16 px can
  // be drawn for the screen's scale.
  chipIcon_->setPixmap(core::theme::MaterialIcons::pixmap(icon, 16, core::theme::toQColor(channel ? scheme.primary : scheme.error),
                                                          devicePixelRatioF()));
  core::widgets::setThemedIcon(chipButton_, icon, channel ? translationPrimary : translationError, 20);
  // The compact button shows no text, so its tooltip and accessible name carry the state.
  core::widgets::setTipAndName(chipButton_, text);
}

}  // namespace features::translation

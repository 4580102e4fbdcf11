#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString frameText(const std::optional<core::i18n::I18nService>& table, const PluginText& text) {
  return core::i18n::tr(table, text.key, text.fallback);
}

// The app bar's icon: the page's glyph on the primary container, corners of 8.
QWidget* frameIconTile(const QString& glyph, QWidget* parent) {
  auto* tile = new RoundedBox(
      [](const QWidget* w) {
        return BoxColors{toQColor(ThemeContextX::scheme(w).primaryContainer), QColor()};
      },
      8, parent);
  tile->setFixedSize(32, 32);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(Insets::none);
  auto* icon = new QLabel(tile);
  icon->setAlignment(Qt::AlignCenter);
  row->addWidget(icon);
  core::theme::onThemeChange(icon, [icon, glyph] {
    core::theme::MaterialIcons::setOn(icon, glyph, 20, toQColor(ThemeContextX::scheme(icon).onPrimaryContainer));
  });
  return tile;
}

}  // namespace

PluginSettingsFrame::PluginSettingsFrame(InstalledPlugin plugin, PluginPageSpec spec, PluginNavigation navigation,
                                         QWidget* parent)
    : ConsumerWidget(parent), plugin_(std::move(plugin)), spec_(std::move(spec)), navigation_(std::move(navigation)) {
  setObjectName(spec_.objectName);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(Insets::none);
  main_ = new QWidget(this);
  main_->setObjectName(QStringLiteral("plugin_settings_frame_main"));
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  stack_->addWidget(main_);
  setupAppBar();
  setupTabs();
}

PluginSettingsFrame::~PluginSettingsFrame() = default;

void PluginSettingsFrame::setupAppBar() {
  auto* bar = new QWidget(main_);
  bar->setObjectName(QStringLiteral("plugin_settings_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::md, Spacing::md, Spacing::xl, Spacing::sm);
  row->setSpacing(Spacing::mdPlus);
  auto* back = core::widgets::pageIconButton(QStringLiteral("arrow_back"), spec_.backTooltip.fallback, bar, {}, 20);
  back->setObjectName(QStringLiteral("plugin_settings_back"));
  connect(back, &QToolButton::clicked, this, [this] {
    if (navigation_.back) {
      navigation_.back();
    }
  });
  row->addWidget(back);
  row->addWidget(frameIconTile(spec_.glyph, bar));

  name_ = new QLabel(bar);
  name_->setObjectName(QStringLiteral("plugin_settings_name"));
  name_->setTextFormat(Qt::PlainText);
  QFont nameFont = name_->font();
  nameFont.setPixelSize(18);
  nameFont.setBold(true);
  name_->setFont(nameFont);
  name_->setMinimumWidth(spec_.elideName ? 40 : 0);
  name_->setSizePolicy(spec_.elideName ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
  row->addWidget(name_, spec_.elideName ? 1 : 0);

  indicator_ = new RoundedBox(
      [this](const QWidget* w) {
        const auto& scheme = ThemeContextX::scheme(w);
        const QColor c = toQColor(connected_.value_or(true) ? scheme.secondary : scheme.error);
        return BoxColors{withAlpha(c, 0.1), withAlpha(c, 0.3)};
      },
      10, bar);
  indicator_->setObjectName(QStringLiteral("plugin_settings_connection"));
  core::widgets::setAccessibleRole(indicator_, QAccessible::StaticText);
  auto* pill = new QHBoxLayout(indicator_);
  pill->setContentsMargins(8, 3, 10, 3);
  pill->setSpacing(Spacing::xs);
  indicatorIcon_ = new QLabel(indicator_);
  indicatorText_ = new QLabel(indicator_);
  indicatorText_->setTextFormat(Qt::PlainText);
  QFont pillFont = indicatorText_->font();
  pillFont.setPixelSize(11);
  pillFont.setBold(true);
  indicatorText_->setFont(pillFont);
  pill->addWidget(indicatorIcon_);
  pill->addWidget(indicatorText_);
  indicator_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(indicator_);
  if (!spec_.elideName) {
    row->addStretch(1);
  }
  badge_ = new PluginStatusBadge(plugin_.status, bar);
  badge_->hide();
  row->addWidget(badge_);
  core::theme::onThemeChange(indicator_, [this] { applyIndicator(); });
  static_cast<QVBoxLayout*>(main_->layout())->addWidget(bar);
}

void PluginSettingsFrame::setupTabs() {
  tabs_ = new core::widgets::LazyTabView(main_);
  tabs_->setObjectName(QStringLiteral("plugin_settings_tabs"));
  auto* bar = tabs_->tabBar();
  bar->setObjectName(QStringLiteral("plugin_settings_tab_bar"));
  bar->setUsesScrollButtons(true);
  bar->setExpanding(false);
  bar->setIconSize(QSize(18, 18));
  std::vector<QString> glyphs;
  for (const auto& tab : spec_.tabs) {
    if (!tab.build) {
      continue;
    }
    const auto build = tab.build;
    tabKeys_.append(tab.label.key);
    glyphs.push_back(tab.glyph);
    tabs_->addTab(core::widgets::escapeMnemonics(tab.label.fallback), [this, build] { return build(plugin_); });
  }
  core::theme::onThemeChange(bar, [bar, glyphs] {
    const auto& scheme = ThemeContextX::scheme(bar);
    // The page's own tab look: a weight-3 primary line under the current tab, its label bold.
    bar->setStyleSheet(QStringLiteral("QTabBar::tab { font-size: 15px; padding: 10px 16px; }"
                                      "QTabBar::tab:selected { font-weight: 700; border-bottom: 3px solid %1; }")
                           .arg(toQColor(scheme.primary).name()));
    for (int i = 0; i < static_cast<int>(glyphs.size()) && i < bar->count(); ++i) {
      bar->setTabIcon(i, core::theme::MaterialIcons::icon(glyphs[static_cast<std::size_t>(i)],
                                                          toQColor(scheme.onSurfaceVariant), 18));
    }
  });
  static_cast<QVBoxLayout*>(main_->layout())->addWidget(tabs_, 1);
}

void PluginSettingsFrame::setPlugin(InstalledPlugin plugin) {
  plugin_ = std::move(plugin);
  scheduleUpdate();
}

QStringList PluginSettingsFrame::tabKeys() const { return tabKeys_; }

void PluginSettingsFrame::attachedToScope() {
  if (spec_.attach) {
    spec_.attach(*this);
  }
}

void PluginSettingsFrame::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& table = table_;
  name_->setText(plugin_.info.name);
  core::widgets::setPlainToolTip(name_, plugin_.info.name);
  auto* back = findChild<QToolButton*>(QStringLiteral("plugin_settings_back"));
  if (back != nullptr) {
    const QString tip = frameText(table, spec_.backTooltip);
    core::widgets::setPlainToolTip(back, tip);
    back->setAccessibleName(tip);
  }
  int shown = 0;
  for (const auto& tab : spec_.tabs) {
    if (tab.build) {
      tabs_->setTabText(shown++, core::widgets::escapeMnemonics(frameText(table, tab.label)));
    }
  }
  if (spec_.indicator.watchChannel) {
    connected_ = spec_.indicator.watchChannel(*this);
  } else {
    connected_.reset();
  }
  applyIndicator();

  // The badge: nothing while the lookup loads or failed; the live run state once it answered,
  // which starts from what the lookup (or else the listed plugin) says.
  const auto runtime = watch(pluginRuntimeStatusProvider(plugin_.info.pluginId));
  if (asyncKindOf(runtime) == AsyncKind::data) {
    const auto value = runtime.requireValue();
    const PluginRunStatus listed = value ? value->status : plugin_.status;
    badge_->setStatus(watch(pluginLiveRunStatusProvider({plugin_.info.workerType, listed})));
    badge_->show();
  } else {
    badge_->hide();
  }
}

void PluginSettingsFrame::applyIndicator() {
  const auto& ind = spec_.indicator;
  const bool channelPage = static_cast<bool>(ind.watchChannel);
  const bool present = !channelPage || connected_.value_or(false);
  const PluginText& label = present ? ind.label : ind.offLabel;
  const PluginText& tooltip = present ? ind.tooltip : ind.offTooltip;
  const QString glyph = present ? ind.glyph : ind.offGlyph;
  const auto& scheme = ThemeContextX::scheme(indicator_);
  const QColor color = toQColor(present ? scheme.secondary : scheme.error);
  core::theme::MaterialIcons::setOn(indicatorIcon_, glyph, 12, color);
  const QString text = frameText(table_, label);
  const QString tip = frameText(table_, tooltip);
  indicatorText_->setText(text);
  indicatorText_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  core::widgets::setPlainToolTip(indicator_, tip);
  indicator_->setAccessibleName(text);
  indicator_->setAccessibleDescription(tip);
  indicator_->update();
}

void PluginSettingsFrame::postSuccess(const QString& text) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).success(text);
  }
}

void PluginSettingsFrame::postError(const QString& text) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).error(text);
  }
}

void PluginSettingsFrame::pushPage(QWidget* page) {
  page->setParent(this);
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  pages_.emplace_back(page);
}

void PluginSettingsFrame::popPage() {
  while (!pages_.empty() && pages_.back().isNull()) {
    pages_.pop_back();
  }
  if (pages_.empty()) {
    return;
  }
  QWidget* top = pages_.back();
  pages_.pop_back();
  stack_->removeWidget(top);
  top->hide();
  top->deleteLater();
  QWidget* next = topPage();
  stack_->setCurrentWidget(next != nullptr ? next : main_);
}

QWidget* PluginSettingsFrame::topPage() const {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (!it->isNull()) {
      return *it;
    }
  }
  return nullptr;
}

PluginSettingsFrame* PluginSettingsFrame::of(const QWidget* widget) {
  for (auto* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* frame = qobject_cast<PluginSettingsFrame*>(const_cast<QWidget*>(w))) {
      return frame;
    }
  }
  return nullptr;
}

QWidget* pluginDetailAppBar(QWidget* page, const QString& title, const QList<QWidget*>& actions) {
  auto* bar = new QWidget(page);
  bar->setObjectName(QStringLiteral("plugin_detail_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::md, Spacing::md, Spacing::lg, Spacing::sm);
  row->setSpacing(Spacing::md);
  auto* back = core::widgets::pageIconButton(QStringLiteral("arrow_back"),
                            pmText(page, QStringLiteral("common.back"), QStringLiteral("返回")), bar, {}, 20);
  back->setObjectName(QStringLiteral("plugin_detail_back"));
  QObject::connect(back, &QToolButton::clicked, bar, [page] {
    if (auto* frame = PluginSettingsFrame::of(page)) {
      frame->popPage();
    }
  });
  row->addWidget(back);
  auto* label = core::widgets::pageLabel(title, core::theme::TextRole::titleLarge, bar);
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label, 1);
  for (auto* action : actions) {
    action->setParent(bar);
    row->addWidget(action);
  }
  return bar;
}

}  // namespace features::plugin_manager

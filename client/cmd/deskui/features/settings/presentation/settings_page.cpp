#include "features/settings/presentation/settings_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/settings_grpc_service.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/feature_placeholder.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The plugin section's one row: it opens the plugin manager, with the experimental market when
// the user setting "experimental_features_enabled" reads true.
class PluginManagementEntry final : public QWidget {
 public:
  PluginManagementEntry(std::function<void(const QString&)> push, QWidget* parent)
      : QWidget(parent), push_(std::move(push)) {
    setObjectName(QStringLiteral("settings_plugin_management_entry"));
    // Painted, not a QPushButton: read out as the button it acts as.
    core::widgets::setAccessibleRole(this, QAccessible::Button);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    auto* icon = new QLabel(this);
    auto* chevron = new QLabel(this);
    core::theme::onThemeChange(icon, [icon, chevron] {
      core::theme::MaterialIcons::setOn(icon, QStringLiteral("grid_view"), 24, toQColor(ThemeContextX::scheme(icon).primary));
      core::theme::MaterialIcons::setOn(chevron, QStringLiteral("chevron_right"), 22,
                                        toQColor(ThemeContextX::scheme(chevron).onSurfaceVariant));
    });
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    subtitle_ = new QLabel(this);
    subtitle_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(subtitle_, core::theme::TextRole::bodySmall);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addWidget(chevron);
  }

  void setTexts(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = ThemeContextX::scheme(this);
    p.setPen(QPen(hasFocus() ? toQColor(s.primary) : toQColor(s.outlineVariant), hasFocus() ? 2 : 1));
    p.setBrush(toQColor(underMouse() ? s.surfaceContainer : s.surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      open();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      open();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void open() {
    if (!push_) {
      return;
    }
    [](QPointer<PluginManagementEntry> self) -> QCoro::Task<> {
      bool experimental = false;
      try {
        const auto value = co_await core::services::SettingsGrpcService::instance().getSetting(
            QStringLiteral("experimental_features_enabled"));
        experimental = value && *value == QStringLiteral("true");
      } catch (...) {
        // Unreadable: the experimental market stays off.
      }
      if (self && self->push_) {
        self->push_(experimental ? QStringLiteral("/settings/plugins?experimental=true")
                                 : QStringLiteral("/settings/plugins"));
      }
    }(this);
  }

  std::function<void(const QString&)> push_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

}  // namespace

SettingsPage::SettingsPage(std::function<void(const QString&)> push, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_page"));
  auto* body = core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("settings"),
             .titleKey = QStringLiteral("nav.settings"),
             .titleFallback = QStringLiteral("设置"),
             .descriptionKey = QStringLiteral("settings.placeholder.description"),
             .descriptionFallback = QStringLiteral("外观、语言、账户、存储与关于等应用设置。")});
  auto* entry = new PluginManagementEntry(std::move(push), body);
  // Texts (and so the row's accessible name) follow the table of the page's scope.
  core::i18n::followTexts(entry, [entry](const std::optional<core::i18n::I18nService>& table) {
    entry->setTexts(core::i18n::tr(table, QStringLiteral("settings.plugin.installed"), QStringLiteral("已安装插件")),
                    core::i18n::tr(table, QStringLiteral("settings.plugin.installed.desc"),
                                   QStringLiteral("管理本地 AI 插件、模型与运行状态")));
  });
  if (auto* column = qobject_cast<QVBoxLayout*>(body->layout())) {
    column->insertWidget(column->count() - 1, entry);
    column->insertSpacing(column->count() - 1, 16);
  }
}

}  // namespace features::settings

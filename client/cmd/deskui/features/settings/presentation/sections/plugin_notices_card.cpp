#include "features/settings/presentation/sections/plugin_notices_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_tiles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

PluginNoticesCard::PluginNoticesCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("plugin_notices_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  core::theme::setVariant(card, "surface", "card");
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* icon = new QLabel(card);
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("description"), 20, toQColor(ThemeContextX::scheme(icon).primary));
  });
  header->addWidget(icon);
  title_ = new QLabel(card);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  core::theme::onThemeChange(title_, [this] {
    QFont font = title_->font();
    font.setBold(true);
    title_->setFont(font);
  });
  header->addWidget(title_, 1);
  column->addLayout(header);
  column->addSpacing(8);
  description_ = new QLabel(card);
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("variant"));
  core::theme::setTextRole(description_, core::theme::TextRole::bodyMedium);
  column->addWidget(description_);
  column->addSpacing(12);
  list_ = new QVBoxLayout;
  list_->setSpacing(0);
  column->addLayout(list_);
}

void PluginNoticesCard::setNotices(QList<InstalledPluginNoticeBundleView> bundles, bool unavailable) {
  bundles_ = std::move(bundles);
  unavailable_ = unavailable;
  scheduleUpdate();
}

void PluginNoticesCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(settings::tr(table, "settings.license.plugin_notices.title", "第三方许可证通知"));
  description_->setText(settings::tr(table, "settings.license.plugin_notices.description",
                                     "这里展示随已安装插件 Runtime 一同验证和留存的通知。"));
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  auto* parent = title_->parentWidget();
  if (unavailable_ || bundles_.isEmpty()) {
    auto* line = new QLabel(unavailable_ ? settings::tr(table, "settings.license.plugin_notices.unavailable",
                                                        "暂时无法核验本机第三方许可证通知。")
                                         : settings::tr(table, "settings.license.plugin_notices.empty",
                                                        "当前没有已安装的第三方许可证通知。"),
                            parent);
    line->setObjectName(QStringLiteral("plugin_notices_state"));
    line->setWordWrap(true);
    line->setProperty("tone", unavailable_ ? QStringLiteral("error") : QStringLiteral("variant"));
    list_->addWidget(line);
    return;
  }
  for (int i = 0; i < bundles_.size(); ++i) {
    const auto& bundle = bundles_[i];
    if (i > 0) {
      list_->addWidget(makeDivider(parent));
    }
    auto* tile = new SettingsTile(QStringLiteral("verified_user"), TileTone::primary, false, parent);
    tile->layout()->setContentsMargins(0, 8, 0, 8);
    tile->parts().setTitle(bundle.id.toUpper());
    tile->parts().setSubtitle(settings::tr(table, "settings.license.plugin_notices.bundle_summary", "审核主体 {subject} · {count} 份文档",
                                           {{QStringLiteral("subject"), shortNoticeSubject(bundle.subjectSha256)},
                                            {QStringLiteral("count"), static_cast<int>(bundle.documents.size())}}));
    if (const auto document = primaryNoticeDocument(bundle)) {
      auto* open = new QPushButton(settings::tr(table, "settings.license.plugin_notices.open", "查看通知"), tile);
      core::theme::setVariant(open, "variant", "text");
      open->setAccessibleDescription(bundle.id.toUpper());
      core::debug::applyDebugKey(open, core::debug::MCPDebugKeys::pluginNoticeOpen(bundle.id, bundle.subjectSha256));
      connect(open, &QPushButton::clicked, this, [this, bundle, document = *document] {
        if (open_) {
          open_(bundle, document);
        }
      });
      tile->parts().setTrailing(open);
    }
    list_->addWidget(tile);
  }
}

QCoro::Task<> openPluginNotice(QWidget* host, InstalledPluginNoticeBundleView bundle,
                               InstalledPluginNoticeDocumentView document) {
  auto* container = core::state::findScope(host);
  if (container == nullptr) {
    co_return;
  }
  QPointer<QWidget> guard(host);
  const auto alive = container->liveness();
  QString text;
  bool failed = false;
  try {
    const auto service = container->read(pluginNoticeServiceProvider);
    text = co_await service->readNotice(bundle, document);
  } catch (...) {
    failed = true;
  }
  if (!guard || alive.expired()) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  if (failed) {
    feedbackOf(*container).error(
        settings::tr(table, "settings.license.plugin_notices.read_failed", "无法验证或读取第三方许可证通知"));
    co_return;
  }
  auto* titleBox = new QWidget;
  auto* titleColumn = new QVBoxLayout(titleBox);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(4);
  const QString name = bundle.id.toUpper();
  const QString heading = settings::tr(table, "settings.license.plugin_notices.document_title", "{name} 许可证通知",
                                       {{QStringLiteral("name"), name}});
  titleColumn->addWidget(dialogTitle(heading));
  auto* path = core::widgets::plainLabel(document.relativePath, titleBox);
  core::theme::setTextRole(path, core::theme::TextRole::bodySmall);
  path->setProperty("tone", QStringLiteral("variant"));
  titleColumn->addWidget(path);
  auto* body = new QPlainTextEdit;
  body->setObjectName(QStringLiteral("plugin_notice_document"));
  body->setReadOnly(true);
  body->setPlainText(text);
  body->setAccessibleName(heading);
  body->setMinimumHeight(320);
  core::theme::setTextRole(body, core::theme::TextRole::bodySmall);
  auto* close = dialogButton(settings::tr(table, "common.close", "关闭"), "text", QStringLiteral("plugin_notice_close"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = titleBox;
  options.content = body;
  options.actions = {close};
  options.semanticLabel = heading;
  auto* dialog = new core::widgets::ResponsiveDialog(guard, std::move(options));
  dialog->setObjectName(QStringLiteral("plugin_notice_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  dialog->open();
  co_await core::widgets::AppDialog::result(dialog);
}

}  // namespace features::settings

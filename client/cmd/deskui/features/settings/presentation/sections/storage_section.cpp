#include "features/settings/presentation/sections/storage_section.h"

#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/widgets/plain_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace features::settings {

namespace {

namespace ss = features::storage_setup;

QString failureText(const core::state::AsyncError& error) { return core::services::publicErrorMessage(error.exception); }

SettingsTile* plainRow(QWidget* parent, const QString& icon, const QString& title, const QString& subtitle = {}) {
  auto* row = new SettingsTile(icon, TileTone::primary, false, parent);
  row->parts().setTitle(title);
  row->parts().setSubtitle(subtitle);
  return row;
}

}  // namespace

QString formatSettingsBytes(std::int64_t bytes) {
  return bytes < 1 ? QStringLiteral("0 B") : ss::formatStorageBytes(bytes);
}

StorageSettingsSection::StorageSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_storage_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  section_ = new SettingsSection(QStringLiteral("storage"), this);
  layout->addWidget(section_);
}

void StorageSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool signedIn = watch(features::auth::isLoggedInProvider);
  const auto status = watch(ss::storageSetupStatusProvider);
  section_->setTitle(settings::tr(table, "settings.storage.title", "存储"));
  section_->clearRows();
  QWidget* card = section_->card();
  section_->addRow(status.when(
      [&](const ss::StorageSetupStatus& s) -> QWidget* {
        return SettingsSectionBuilder::buildTextSetting(
            card, settings::tr(table, "settings.storage.metadata_root.title", "启动配置目录"),
            settings::tr(table, "settings.storage.metadata_root.desc", "系统应用目录中保存启动配置的位置"),
            s.metadataRoot.isEmpty() ? QStringLiteral("-") : s.metadataRoot);
      },
      [&](const core::state::AsyncError& e) -> QWidget* {
        return plainRow(card, QStringLiteral("error_outline"),
                        settings::tr(table, "settings.storage.load_config_failed", "无法读取存储配置"), failureText(e));
      },
      [&]() -> QWidget* {
        return plainRow(card, QStringLiteral("hourglass_empty"),
                        settings::tr(table, "settings.storage.loading_config", "正在读取存储配置…"));
      }));
  if (!signedIn) {
    section_->addRow(plainRow(card, QStringLiteral("lock"),
                              settings::tr(table, "settings.storage.login_required.title", "登录后查看个人数据"),
                              settings::tr(table, "settings.storage.login_required.desc",
                                           "登录后可以查看个人数据目录、模型缓存和空间占用。")));
    return;
  }
  const auto config = watch(ss::profileStorageConfigProvider);
  config.when(
      [&](const std::optional<ss::ProfileStorageConfig>& c) {
        if (!c) {
          section_->addRow(plainRow(card, QStringLiteral("hourglass_empty"),
                                    settings::tr(table, "settings.storage.not_ready", "个人数据尚未就绪")));
          return;
        }
        section_->addRow(SettingsSectionBuilder::buildTextSetting(
            card, settings::tr(table, "settings.storage.storage_root.title", "数据存储目录"),
            settings::tr(table, "settings.storage.storage_root.desc", "知识库、索引和运行数据所在的目录"), c->storageRoot));
        section_->addRow(SettingsSectionBuilder::buildTextSetting(
            card, settings::tr(table, "settings.storage.profile_root.title", "个人数据目录"),
            settings::tr(table, "settings.storage.profile_root.desc", "当前账号独有的数据"), c->profileDataRoot));
        section_->addRow(SettingsSectionBuilder::buildTextSetting(
            card, settings::tr(table, "settings.storage.model_cache_root.title", "模型缓存目录"),
            settings::tr(table, "settings.storage.model_cache_root.desc", "本地 AI 插件下载的模型文件"),
            c->modelStorageRoot));
      },
      [&](const core::state::AsyncError& e) {
        section_->addRow(plainRow(card, QStringLiteral("error_outline"),
                                  settings::tr(table, "settings.storage.load_profile_failed", "无法读取个人数据目录"),
                                  failureText(e)));
      },
      [&] {
        section_->addRow(plainRow(card, QStringLiteral("hourglass_empty"),
                                  settings::tr(table, "settings.storage.loading_profile", "正在读取个人数据目录…")));
      });
  const auto usage = watch(ss::profileStorageUsageProvider);
  usage.when(
      [&](const ss::ProfileStorageUsage& u) {
        if (!u.success) {
          // Storage not ready: nothing was measured, so no figure is shown.
          section_->addRow(plainRow(card, QStringLiteral("pie_chart_outline"),
                                    settings::tr(table, "settings.storage.profile_usage", "个人数据占用"),
                                    settings::tr(table, "settings.storage.not_ready", "个人数据尚未就绪")));
          return;
        }
        auto* row = plainRow(card, QStringLiteral("pie_chart_outline"),
                             settings::tr(table, "settings.storage.profile_usage", "个人数据占用"),
                             settings::tr(table, "settings.storage.profile_usage.detail",
                                          "知识库 {knowledge} · 索引 {index} · 缓存 {cache} · 证书 {cert} · 插件 {plugin}",
                                          {{QStringLiteral("knowledge"), formatSettingsBytes(u.knowledgeBaseBytes)},
                                           {QStringLiteral("index"), formatSettingsBytes(u.indexBytes)},
                                           {QStringLiteral("cache"), formatSettingsBytes(u.cacheBytes)},
                                           {QStringLiteral("cert"), formatSettingsBytes(u.certBytes)},
                                           {QStringLiteral("plugin"), formatSettingsBytes(u.pluginBytes)}}));
        auto* total = core::widgets::plainLabel(formatSettingsBytes(u.totalBytes), row);
        total->setObjectName(QStringLiteral("settings_storage_total"));
        core::theme::setTextRole(total, core::theme::TextRole::titleMedium);
        row->parts().setTrailing(total);
        section_->addRow(row);
      },
      [&](const core::state::AsyncError& e) {
        section_->addRow(plainRow(card, QStringLiteral("error_outline"),
                                  settings::tr(table, "settings.storage.load_usage_failed", "无法读取空间占用"),
                                  failureText(e)));
      },
      [&] {
        section_->addRow(plainRow(card, QStringLiteral("hourglass_empty"),
                                  settings::tr(table, "settings.storage.loading_usage", "正在统计空间占用…")));
      });
}

}  // namespace features::settings

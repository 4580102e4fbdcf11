/*
 * Shows where the app keeps its data and how much room the profile takes, as one card that follows
 * its providers. Each refresh turns the states of the watched providers into a flat list of plain
 * row items, then hands that list to the keyed row list, which matches items to widgets by key.
 * Setup status gives the first row; sign-in decides whether profile folders and usage follow or a
 * single sign-in hint. Loading, failure and data of one subject share a slot name, and the key
 * also separates the widget types.
 */
#include "features/settings/presentation/sections/storage_section.h"

#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::settings {

namespace {

namespace ss = features::storage_setup;

QString failureText(const core::state::AsyncError& error) { return core::services::publicErrorMessage(error.exception); }

// A row of the section: its kind decides the widget it is made as.
enum class StorageRowKind { note, path, usage };

// One shape serves all three kinds, and fields a kind has no use for stay empty: a path has no
// icon, a note has no value.
struct StorageRowItem final {
  QString key;  // stable: the slot and, for a slot shown as different kinds, the kind
  StorageRowKind kind;
  QString icon;
  QString title;
  QString subtitle;
  QString value;  // a path, or the usage's total
};

}  // namespace

// Zero and negative counts are answered here, so the shared formatter only gets 1 or more: 0 and
// -5 both give "0 B", while 1 is passed on.
QString formatSettingsBytes(std::int64_t bytes) {
  return bytes < 1 ? QStringLiteral("0 B") : ss::formatStorageBytes(bytes);
}

// Builds only the empty card. The row list is created last because it needs the rows area of
// section_, which is why rows_ is optional; the rows themselves come from updateView().
StorageSettingsSection::StorageSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_storage_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("storage"), this);
  layout->addWidget(section_);
  rows_.emplace(section_->rows());
}

// Builds the whole list anew on each call, and the order of the appends is the order of the items
// passed to sync. Nothing is kept between calls except the widgets held by rows_.
void StorageSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool signedIn = watch(features::auth::isLoggedInProvider);
  const auto status = watch(ss::storageSetupStatusProvider);
  section_->setTitle(settings::tr(table, "settings.storage.title", "存储"));
  QList<StorageRowItem> rows;
  // Uses the bare slot as key, so loading and failed in one slot have the same key and the same
  // tile type; the update callback below then swaps icon and texts.
  const auto note = [&rows](const QString& slot, const QString& icon, const QString& title, const QString& subtitle = {}) {
    rows.append({slot, StorageRowKind::note, icon, title, subtitle, {}});
  };
  // The ":path" suffix keeps the key apart from a note in the same slot. When the status loads,
  // "metadata" goes and "metadata:path" comes, so a SettingsTextRow is made instead of text being
  // set on a tile of another type.
  const auto path = [&rows](const QString& slot, const QString& title, const QString& subtitle, const QString& value) {
    rows.append({slot + QStringLiteral(":path"), StorageRowKind::path, {}, title, subtitle, value});
  };
  status.when(
      [&](const ss::StorageSetupStatus& s) {
        // An empty root is shown as "-", so that the row does not look unfilled.
        path(QStringLiteral("metadata"), settings::tr(table, "settings.storage.metadata_root.title", "启动配置目录"),
             settings::tr(table, "settings.storage.metadata_root.desc", "系统应用目录中保存启动配置的位置"),
             s.metadataRoot.isEmpty() ? QStringLiteral("-") : s.metadataRoot);
      },
      [&](const core::state::AsyncError& e) {
        note(QStringLiteral("metadata"), QStringLiteral("error_outline"),
             settings::tr(table, "settings.storage.load_config_failed", "无法读取存储配置"), failureText(e));
      },
      [&] {
        note(QStringLiteral("metadata"), QStringLiteral("hourglass_empty"),
             settings::tr(table, "settings.storage.loading_config", "正在读取存储配置…"));
      });
  // The two profile providers are watched only in the signed-in branch; signed out, this section
  // asks for neither, and the list is the metadata row plus this hint.
  if (!signedIn) {
    note(QStringLiteral("login"), QStringLiteral("lock"), settings::tr(table, "settings.storage.login_required.title", "登录后查看个人数据"),
         settings::tr(table, "settings.storage.login_required.desc", "登录后可以查看个人数据目录、模型缓存和空间占用。"));
  } else {
    const auto config = watch(ss::profileStorageConfigProvider);
    config.when(
        [&](const std::optional<ss::ProfileStorageConfig>& c) {
          // Loaded but without a config is a state of its own. The return is needed because the
          // rows below dereference c.
          if (!c) {
            note(QStringLiteral("config"), QStringLiteral("hourglass_empty"),
                 settings::tr(table, "settings.storage.not_ready", "个人数据尚未就绪"));
            return;
          }
          path(QStringLiteral("storage_root"), settings::tr(table, "settings.storage.storage_root.title", "数据存储目录"),
               settings::tr(table, "settings.storage.storage_root.desc", "知识库、索引和运行数据所在的目录"), c->storageRoot);
          path(QStringLiteral("profile_root"), settings::tr(table, "settings.storage.profile_root.title", "个人数据目录"),
               settings::tr(table, "settings.storage.profile_root.desc", "当前账号独有的数据"), c->profileDataRoot);
          path(QStringLiteral("model_cache_root"), settings::tr(table, "settings.storage.model_cache_root.title", "模型缓存目录"),
               settings::tr(table, "settings.storage.model_cache_root.desc", "本地 AI 插件下载的模型文件"), c->modelStorageRoot);
        },
        [&](const core::state::AsyncError& e) {
          note(QStringLiteral("config"), QStringLiteral("error_outline"),
               settings::tr(table, "settings.storage.load_profile_failed", "无法读取个人数据目录"), failureText(e));
        },
        [&] {
          note(QStringLiteral("config"), QStringLiteral("hourglass_empty"),
               settings::tr(table, "settings.storage.loading_profile", "正在读取个人数据目录…"));
        });
    const auto usage = watch(ss::profileStorageUsageProvider);
    usage.when(
        [&](const ss::ProfileStorageUsage& u) {
          if (!u.success) {
            // Storage not ready: nothing was measured, so no figure is shown.
            note(QStringLiteral("usage"), QStringLiteral("pie_chart_outline"),
                 settings::tr(table, "settings.storage.profile_usage", "个人数据占用"),
                 settings::tr(table, "settings.storage.not_ready", "个人数据尚未就绪"));
            return;
          }
          // The figure at the end of the row is totalBytes as reported, not the sum of the five
          // parts in the subtitle. Database and other bytes are not listed there, so the parts can
          // add up to less than the total.
          rows.append({QStringLiteral("usage:total"), StorageRowKind::usage, QStringLiteral("pie_chart_outline"),
                       settings::tr(table, "settings.storage.profile_usage", "个人数据占用"),
                       settings::tr(table, "settings.storage.profile_usage.detail",
                                    "知识库 {knowledge} · 索引 {index} · 缓存 {cache} · 证书 {cert} · 插件 {plugin}",
                                    {{QStringLiteral("knowledge"), formatSettingsBytes(u.knowledgeBaseBytes)},
                                     {QStringLiteral("index"), formatSettingsBytes(u.indexBytes)},
                                     {QStringLiteral("cache"), formatSettingsBytes(u.cacheBytes)},
                                     {QStringLiteral("cert"), formatSettingsBytes(u.certBytes)},
                                     {QStringLiteral("plugin"), formatSettingsBytes(u.pluginBytes)}}),
                       formatSettingsBytes(u.totalBytes)});
        },
        [&](const core::state::AsyncError& e) {
          note(QStringLiteral("usage"), QStringLiteral("error_outline"),
               settings::tr(table, "settings.storage.load_usage_failed", "无法读取空间占用"), failureText(e));
        },
        [&] {
          note(QStringLiteral("usage"), QStringLiteral("hourglass_empty"),
               settings::tr(table, "settings.storage.loading_usage", "正在统计空间占用…"));
        });
  }
  QWidget* card = section_->card();
  // The callbacks give an item's key, make a widget for it and fill that widget. Making sets no
  // titles or paths; they are set only in the last callback, so new and kept rows get their texts
  // the same way.
  rows_->sync(
      rows, [](const StorageRowItem& row) { return row.key; },
      [card](const StorageRowItem& row) -> QWidget* {
        if (row.kind == StorageRowKind::path) return new SettingsTextRow(card);
        auto* tile = new SettingsTile(row.icon, TileTone::primary, false, card);
        // Remembers which icon the tile shows, so that the update callback can compare names and
        // leave an unchanged icon alone.
        tile->setProperty("storageIcon", row.icon);
        // Only the usage tile gets a trailing label, and only here at creation. This is why its
        // key "usage:total" must differ from the note key "usage": a reused note tile would have
        // no place for the total.
        if (row.kind == StorageRowKind::usage) {
          auto* total = core::widgets::plainLabel(QString(), tile);
          total->setObjectName(QStringLiteral("settings_storage_total"));
          core::theme::setTextRole(total, core::theme::TextRole::titleMedium);
          tile->parts().setTrailing(total);
        }
        return tile;
      },
      [](QWidget& widget, const StorageRowItem& row) {
        // The static casts here and below rely on the keys: path rows alone end in ":path", so a
        // widget made as one type is not handed an item of the other.
        if (row.kind == StorageRowKind::path) {
          static_cast<SettingsTextRow&>(widget).setTexts(row.title, row.subtitle, row.value);
          return;
        }
        auto& tile = static_cast<SettingsTile&>(widget);
        if (tile.property("storageIcon").toString() != row.icon) {
          tile.setProperty("storageIcon", row.icon);
          tile.parts().setIcon(row.icon);
        }
        tile.parts().setTitle(row.title);
        tile.parts().setSubtitle(row.subtitle);
        // Note tiles carry no label made here; qobject_cast gives null for a null pointer, and the
        // value is then passed over.
        if (auto* total = qobject_cast<QLabel*>(tile.parts().trailing())) core::widgets::setPlainText(total, row.value);
      });
}

}  // namespace features::settings

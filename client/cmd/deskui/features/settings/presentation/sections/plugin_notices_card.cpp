/*
 * Shows a card listing notice bundles, and a coroutine that opens one notice document in a dialog.
 * setNotices only stores its input and schedules an update; updateView then sets the texts,
 * chooses between the state line and the list, and syncs the bundles into keyed rows. A row's
 * button runs a closure that passes the bundle and its primary document to the action given
 * through setOpenAction. The card does not call openPluginNotice itself, and that function needs
 * only a host widget inside a provider scope.
 */
#include "features/settings/presentation/sections/plugin_notices_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_parts.h"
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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

// Builds the fixed frame without any wording; updateView supplies the texts, so a language change
// needs no rebuild.
PluginNoticesCard::PluginNoticesCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("plugin_notices_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* card = new QFrame(this);
  core::theme::setVariant(card, "surface", "card");
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::none);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  auto* icon = new QLabel(card);
  // The glyph gets a concrete colour from the scheme, so it has to be set again when the theme
  // changes.
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("description"), 20, toQColor(ThemeContextX::scheme(icon).primary));
  });
  header->addWidget(icon);
  title_ = new QLabel(card);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  // Starts from the font the label has at that moment and changes only the weight, leaving its
  // family and size as they are.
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
  state_ = new QLabel(card);
  state_->setObjectName(QStringLiteral("plugin_notices_state"));
  state_->setWordWrap(true);
  // Stays hidden until updateView has decided whether there is a state to report.
  state_->hide();
  column->addWidget(state_);
  list_ = new QVBoxLayout;
  list_->setSpacing(Spacing::none);
  column->addLayout(list_);
  // The rows go into list_, so that layout has to exist first.
  rows_ = std::make_unique<core::widgets::KeyedRowList<PluginNoticeRow>>(list_);
}

// Defined here because the header only forward-declares KeyedRowList, and destroying the
// unique_ptr needs the complete type.
PluginNoticesCard::~PluginNoticesCard() = default;

// Replaces the whole input. When unavailable is true it wins over the bundles: they are stored but
// not listed.
void PluginNoticesCard::setNotices(QList<InstalledPluginNoticeBundleView> bundles, bool unavailable) {
  bundles_ = std::move(bundles);
  unavailable_ = unavailable;
  scheduleUpdate();
}

// One bundle: a divider above all but the first, and the tile with its open button.
class PluginNoticeRow final : public QWidget {
 public:
  // Creates an empty row; the text, the divider state and the action arrive with show(), which may
  // run many times on one row.
  explicit PluginNoticeRow(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    divider_ = makeDivider(this);
    column->addWidget(divider_);
    tile_ = new SettingsTile(QStringLiteral("verified_user"), TileTone::primary, false, this);
    tile_->layout()->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
    column->addWidget(tile_);
    open_ = new QPushButton(tile_);
    core::theme::setVariant(open_, "variant", "text");
    tile_->parts().setTrailing(open_);
    connect(open_, &QPushButton::clicked, this, [this] {
      if (onOpen_) {
        // Runs a copy, because the action may cause show() to replace onOpen_ while the closure is
        // still executing.
        auto onOpen = onOpen_;
        onOpen();
      }
    });
  }

  // Overwrites everything a previous call set, since rows are reused. A bundle with id gpu_runtime
  // and one document gets the title GPU_RUNTIME and a count of 1. An empty onOpen hides the
  // button.
  void show(const TextTable& table, const InstalledPluginNoticeBundleView& bundle, bool first,
            std::function<void()> onOpen) {
    divider_->setVisible(!first);
    const QString name = bundle.id.toUpper();
    tile_->parts().setTitle(name);
    tile_->parts().setSubtitle(settings::tr(table, "settings.license.plugin_notices.bundle_summary", "审核主体 {subject} · {count} 份文档",
                                            {{QStringLiteral("subject"), shortNoticeSubject(bundle.subjectSha256)},
                                             {QStringLiteral("count"), static_cast<int>(bundle.documents.size())}}));
    open_->setText(settings::tr(table, "settings.license.plugin_notices.open", "查看通知"));
    open_->setAccessibleDescription(name);
    core::debug::applyDebugKey(open_, core::debug::MCPDebugKeys::pluginNoticeOpen(bundle.id, bundle.subjectSha256));
    // Has to test onOpen before the next line moves it away.
    open_->setVisible(static_cast<bool>(onOpen));
    onOpen_ = std::move(onOpen);
  }

 private:
  QWidget* divider_ = nullptr;
  SettingsTile* tile_ = nullptr;
  QPushButton* open_ = nullptr;
  std::function<void()> onOpen_;
};

// Watching the i18n provider makes a language change run this again, which also retranslates the
// rows through the sync below.
void PluginNoticesCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(settings::tr(table, "settings.license.plugin_notices.title", "第三方许可证通知"));
  description_->setText(settings::tr(table, "settings.license.plugin_notices.description",
                                     "这里展示随已安装插件 Runtime 一同验证和留存的通知。"));
  const bool none = unavailable_ || bundles_.isEmpty();
  state_->setVisible(none);
  if (none) {
    state_->setText(unavailable_ ? settings::tr(table, "settings.license.plugin_notices.unavailable",
                                                "暂时无法核验本机第三方许可证通知。")
                                 : settings::tr(table, "settings.license.plugin_notices.empty",
                                                "当前没有已安装的第三方许可证通知。"));
    const char* tone = unavailable_ ? "error" : "variant";
    // On the first run the property is unset and reads as an empty string, which differs from both
    // tones, so the tone is applied. Later runs touch it only when it changes.
    if (state_->property("tone").toString() != QLatin1String(tone)) {
      core::theme::setVariant(state_, "tone", tone);
    }
  }
  // Syncing an empty list also clears rows left from an earlier update when the notices become
  // unavailable.
  const QList<InstalledPluginNoticeBundleView> shown = none ? QList<InstalledPluginNoticeBundleView>() : bundles_;
  auto* parent = title_->parentWidget();
  // The key joins id and digest with a separator, so "ab" + "c" and "a" + "bc" stay different. The
  // same id with a new digest counts as a different row.
  rows_->sync(
      shown, [](const InstalledPluginNoticeBundleView& b) { return b.id + QLatin1Char('\x1f') + b.subjectSha256; },
      [parent](const InstalledPluginNoticeBundleView&) { return new PluginNoticeRow(parent); },
      [&, first = true](PluginNoticeRow& row, const InstalledPluginNoticeBundleView& bundle) mutable {
        // Stays empty when the bundle has no primary document, which leaves the row without a
        // button.
        std::function<void()> onOpen;
        if (const auto document = primaryNoticeDocument(bundle)) {
          // Holds its own copies of bundle and document, so a later setNotices cannot change what
          // a click opens. open_ is looked up at click time, so an action set after the update
          // still works.
          onOpen = [this, bundle, document = *document] {
            if (open_) {
              open_(bundle, document);
            }
          };
        }
        row.show(table, bundle, first, std::move(onOpen));
        // The flag lives in the callback: with three bundles the first gets no divider and the
        // other two do.
        first = false;
      });
}

// The bundle and document are taken by value because the coroutine uses them after it has been
// suspended.
QCoro::Task<> openPluginNotice(QWidget* host, InstalledPluginNoticeBundleView bundle,
                               InstalledPluginNoticeDocumentView document) {
  auto* container = core::state::findScope(host);
  if (container == nullptr) {
    co_return;
  }
  // The host and the container can end separately during the read, so both are tracked from before
  // the first suspension.
  QPointer<QWidget> guard(host);
  const auto alive = container->liveness();
  QString text;
  bool failed = false;
  try {
    const auto service = container->read(pluginNoticeServiceProvider);
    text = co_await service->readNotice(bundle, document);
  } catch (...) {
    // Only records the failure, so that both outcomes pass the lifetime check below before the
    // container is used again.
    failed = true;
  }
  if (!guard || alive.expired()) {
    co_return;
  }
  // Read after the wait, so the dialog uses the language in effect when it appears.
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  if (failed) {
    feedbackOf(*container).error(
        settings::tr(table, "settings.license.plugin_notices.read_failed", "无法验证或读取第三方许可证通知"));
    co_return;
  }
  auto* titleBox = new QWidget;
  auto* titleColumn = new QVBoxLayout(titleBox);
  titleColumn->setContentsMargins(Insets::none);
  titleColumn->setSpacing(Spacing::xs);
  const QString name = bundle.id.toUpper();
  const QString heading = settings::tr(table, "settings.license.plugin_notices.document_title", "{name} 许可证通知",
                                       {{QStringLiteral("name"), name}});
  titleColumn->addWidget(core::widgets::pageLabel(heading, core::theme::TextRole::titleLarge, nullptr, nullptr, true));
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
  // The dialog deletes itself on closing, so nothing may use the pointer after the final await.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  // open() returns at once; awaiting the result is what keeps the coroutine pending until the
  // dialog is closed.
  dialog->open();
  co_await core::widgets::AppDialog::result(dialog);
}

}  // namespace features::settings

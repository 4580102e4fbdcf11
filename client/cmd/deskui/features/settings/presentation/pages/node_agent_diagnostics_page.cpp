/*
 * Shows the result of a health check of the node agent, offers shortcuts to places where common
 * causes are fixed, and exports a diagnostic bundle. The check's result lives in a provider: the
 * page watches it, the button invalidates it, and updatePage() passes each new value to the cards
 * through their show() methods. The bundle card works apart from that, with its own scope access
 * and its own coroutine, and takes its save dialog as a function so that another can be put in its
 * place. Cards for data, error and loading are created on first need and afterwards only shown or
 * hidden.
 */
#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"

#include "core/widgets/file_pick.h"

#include "core/access/unexpected_diagnostic_card.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "features/settings/presentation/sections/ai_model_section.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QFrame* cardFrame(QWidget* parent, const QString& key) {
  auto* card = new QFrame(parent);
  card->setObjectName(key);
  core::theme::setVariant(card, "surface", "card");
  return card;
}

// The colour is passed as a function, not as a value, so that it is worked out again from the
// current scheme on each theme change. The handler outlives this call and therefore holds copies
// of all its inputs.
QLabel* iconLabel(QWidget* parent, const QString& icon, int size, std::function<QColor(const QWidget*)> colour) {
  auto* label = new QLabel(parent);
  core::theme::onThemeChange(label, [label, icon, size, colour] {
    core::theme::MaterialIcons::setOn(label, icon, size, colour(label));
  });
  return label;
}

QColor primaryOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }
QColor errorOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); }
QColor variantOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// A block of guidance: an icon, a heading and its text.
class DiagnosticGuidanceBlock final : public QWidget {
 public:
  // Heading and text start empty and are filled by setTexts(), so the owner can create the block
  // once and change its language or content later.
  DiagnosticGuidanceBlock(QWidget* parent, const QString& icon) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
    row->setSpacing(Spacing::lg);
    row->addWidget(iconLabel(this, icon, 20, variantOf), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    heading_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(heading_, core::theme::TextRole::labelLarge);
    // The weight is applied again on each theme change, starting from the font the label has at
    // that moment, so size and family still come from the text role.
    core::theme::onThemeChange(heading_, [this] {
      QFont font = heading_->font();
      font.setWeight(QFont::DemiBold);
      heading_->setFont(font);
    });
    texts->addWidget(heading_);
    text_ = core::widgets::plainLabel({}, this);
    text_->setWordWrap(true);
    text_->setProperty("tone", QStringLiteral("variant"));
    core::theme::setTextRole(text_, core::theme::TextRole::bodyMedium);
    texts->addWidget(text_);
    row->addLayout(texts, 1);
  }
  void setTexts(const QString& title, const QString& body) {
    core::widgets::setPlainText(heading_, title);
    core::widgets::setPlainText(text_, body);
  }

 private:
  QLabel* heading_ = nullptr;
  QLabel* text_ = nullptr;
};

// A label over two fifths of the width and the selectable value over three fifths.
constexpr int kValueChars = 500;
// Both limits are used in DiagnosticValueRow::setTexts() and so hold for the snapshot's rows, the
// code row and the rows from makeDiagnosticRow(). They shorten the display; the copy button hands
// over the full code from codeText_.
constexpr int kValueLines = 4;

class DiagnosticValueRow final : public QWidget {
 public:
  DiagnosticValueRow(QWidget* parent, const QString& valueKey) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
    layout->setSpacing(Spacing::md);
    name_ = core::widgets::plainLabel({}, this);
    name_->setWordWrap(true);
    name_->setProperty("tone", QStringLiteral("variant"));
    core::theme::setTextRole(name_, core::theme::TextRole::bodyMedium);
    value_ = core::widgets::plainLabel({}, this);
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setTextRole(value_, core::theme::TextRole::bodyMedium);
    // The key is optional. The snapshot card gives one to its code row, so that the value can be
    // found by name, and none to its numbered rows.
    if (!valueKey.isEmpty()) {
      value_->setObjectName(valueKey);
    }
    layout->addWidget(name_, 2);
    layout->addWidget(value_, 3);
  }
  void setTexts(const QString& label, const QString& value) {
    core::widgets::setPlainText(name_, label);
    // The node agent's own short fields (a version, an id, a path): fine cut at a sane length.
    core::widgets::setPlainText(value_, core::widgets::textStart(value, kValueChars, kValueLines).text);
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* value_ = nullptr;
};

// The guidance of an unhealthy snapshot, by the key its error code chooses.
QString failureGuidance(const TextTable& table, const QString& key) {
  // Pairs a translation key with the text to fall back on. The pointers refer to string literals,
  // so the static table owns nothing.
  struct Guidance {
    const char* key;
    const char* fallback;
  };
  static const Guidance kGuidance[] = {
      {"settings.diagnostics.failure.timeout", "本地服务没有在规定时间内响应，可能正忙或卡住了。"},
      {"settings.diagnostics.failure.authorization", "本地服务拒绝了这次请求：登录状态或访问权限已失效。"},
      {"settings.diagnostics.failure.resource_exhausted", "本机资源（内存、磁盘或并发任务）不足，本地服务暂时无法处理请求。"},
      {"settings.diagnostics.failure.unavailable", "无法连接到本地服务，它可能没有启动或已经退出。"},
  };
  // A key without an entry in the table ends at the text for an internal error below. A new key
  // from failureMessageKey() therefore needs its own entry here to get its own explanation.
  for (const auto& g : kGuidance) {
    if (key == QLatin1String(g.key)) {
      return settings::tr(table, g.key, g.fallback);
    }
  }
  return settings::tr(table, "settings.diagnostics.failure.internal", "本地服务内部出现错误。");
}

}  // namespace

// The snapshot: the status, its values, the diagnostic code and, when unhealthy, the guidance.
class DiagnosticSnapshotCard final : public QFrame {
 public:
  // Copying is left to the callback, so the card needs no access to the clipboard or to the
  // feedback of the page. All parts are created here, guidance included; show() fills them in and
  // hides what a healthy state doesn't need.
  DiagnosticSnapshotCard(QWidget* parent, std::function<void(const QString&)> copyCode)
      : QFrame(parent), copyCode_(std::move(copyCode)) {
    setObjectName(QStringLiteral("diagnostics_status_card"));
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::xl));
    column->setSpacing(Spacing::none);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    statusIcon_ = new QLabel(this);
    core::theme::onThemeChange(statusIcon_, [this] { applyStatusIcon(); });
    header->addWidget(statusIcon_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("diagnostics_status_title"));
    core::theme::setTextRole(status_, core::theme::TextRole::titleMedium);
    header->addWidget(status_, 1);
    column->addLayout(header);
    column->addSpacing(12);
    for (int i = 0; i < kValueRows; ++i) {
      rows_[i] = new DiagnosticValueRow(this, QString());
      column->addWidget(rows_[i]);
    }
    column->addSpacing(8);
    column->addWidget(makeDivider(this));
    column->addSpacing(8);
    auto* codeLine = new QHBoxLayout;
    codeLine->setSpacing(Spacing::md);
    code_ = new DiagnosticValueRow(this, QStringLiteral("diagnostics_code"));
    codeLine->addWidget(code_, 1);
    copy_ = new QToolButton(this);
    core::debug::applyDebugKey(copy_, QStringLiteral("diagnostics_copy_code"));
    core::theme::setVariant(copy_, "variant", "icon");
    core::theme::onThemeChange(copy_, [this] {
      copy_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("content_copy"), variantOf(copy_), 20));
    });
    // codeText_ is read at the time of the click, so the button copies the code of the latest
    // snapshot although it is connected once. The member holds the whole code, where the row may
    // display a shortened one.
    connect(copy_, &QToolButton::clicked, this, [this] {
      if (copyCode_) copyCode_(codeText_);
    });
    codeLine->addWidget(copy_, 0, Qt::AlignVCenter);
    column->addLayout(codeLine);
    // The gap above the guidance is a widget and not layout spacing, because a widget can be
    // hidden together with the blocks while spacing would remain.
    guidanceGap_ = new QWidget(this);
    guidanceGap_->setFixedHeight(12);
    column->addWidget(guidanceGap_);
    what_ = new DiagnosticGuidanceBlock(this, QStringLiteral("info"));
    column->addWidget(what_);
    data_ = new DiagnosticGuidanceBlock(this, QStringLiteral("shield"));
    column->addWidget(data_);
    next_ = new DiagnosticGuidanceBlock(this, QStringLiteral("next_plan"));
    column->addWidget(next_);
  }

  // Takes a snapshot and the texts together, so a change of language and a new result go the same
  // way. This overload hides QWidget::show() for callers that hold the concrete type; the page
  // uses setVisible() to bring the card up.
  void show(const NodeAgentDiagnosticSnapshot& s, const TextTable& table) {
    const bool healthy = s.isHealthy();
    // healthy_ starts out empty, and an empty optional differs from both true and false. The first
    // snapshot therefore always enters this branch, and later ones only when the health has
    // changed.
    if (healthy != healthy_) {
      healthy_ = healthy;
      applyStatusIcon();
      core::theme::setVariant(status_, "tone", healthy ? "primary" : "error");
    }
    status_->setText(healthy ? settings::tr(table, "settings.diagnostics.status.healthy", "本地服务运行正常")
                             : settings::tr(table, "settings.diagnostics.status.unavailable", "本地服务不可用"));
    const QString unavailable = settings::tr(table, "settings.diagnostics.value.unavailable", "暂无");
    // Stands in for missing text values, so that a row shows the word for unavailable instead of a
    // blank next to its label.
    const auto orUnavailable = [&unavailable](const QString& value) { return value.isEmpty() ? unavailable : value; };
    int at = 0;
    // Each call fills the next row, so the order of the calls is the order on screen. The index
    // isn't checked, so there must not be more calls than kValueRows.
    const auto row = [&](const char* key, const char* fallback, const QString& value) {
      rows_[at++]->setTexts(settings::tr(table, key, fallback), value);
    };
    row("settings.diagnostics.version", "版本", orUnavailable(s.version));
    row("settings.diagnostics.machine_id", "设备标识", orUnavailable(s.machineId));
    row("settings.diagnostics.uptime", "运行时长", formatDiagnosticDuration(s.uptime));
    // The count is divided by 1000 as an integer, so the fraction is dropped and not rounded:
    // 12999 shows as 12, and 999 shows as 0.
    row("settings.diagnostics.round_trip", "响应耗时",
        settings::tr(table, "settings.diagnostics.milliseconds", "{value} 毫秒",
                     {{QStringLiteral("value"), static_cast<qint64>(s.roundTrip.count() / 1000)}}));
    row("settings.diagnostics.retry_count", "重连次数", QString::number(s.retryCount));
    row("settings.diagnostics.plugins", "插件",
        settings::tr(table, "settings.diagnostics.plugins.value", "{connected} / {total} 已连接",
                     {{QStringLiteral("connected"), s.pluginsConnected}, {QStringLiteral("total"), s.pluginsTotal}}));
    row("settings.diagnostics.profile", "当前账号数据", orUnavailable(s.profile));
    // The node agent's state word in the user's language; an unknown one shows as it came.
    const auto runtimeState = [&](const QString& state) {
      if (state == QLatin1String("ready")) return settings::tr(table, "settings.diagnostics.profile_runtime.ready", "就绪");
      if (state == QLatin1String("switching")) {
        return settings::tr(table, "settings.diagnostics.profile_runtime.switching", "切换中");
      }
      // Two spellings of the same state are accepted and lead to one text. An empty state falls
      // through to orUnavailable() at the end.
      if (state == QLatin1String("logged_out") || state == QLatin1String("loggedOut")) {
        return settings::tr(table, "settings.diagnostics.profile_runtime.logged_out", "已退出登录");
      }
      return orUnavailable(state);
    };
    row("settings.diagnostics.profile_runtime", "账号运行状态", runtimeState(s.profileRuntimeState));
    row("settings.diagnostics.active_space", "当前空间", orUnavailable(s.activeSpace));
    row("settings.diagnostics.certificates", "空间证书",
        settings::tr(table, "settings.diagnostics.certificates.value", "{total} 个，其中 {expired} 个已过期",
                     {{QStringLiteral("expired"), s.certificatesExpired}, {QStringLiteral("total"), s.certificateTotal}}));
    // An invalid time has nothing to format, so it gets the same word as an empty text value.
    row("settings.diagnostics.checked_at", "检查时间", s.checkTime.isValid() ? formatCheckTime(s.checkTime) : unavailable);
    // Kept before the row is filled, because the row shortens what it displays and the copy button
    // needs the full code.
    codeText_ = s.diagnosticId();
    code_->setTexts(settings::tr(table, "settings.diagnostics.code", "诊断代码"), codeText_);
    const QString copyText = settings::tr(table, "settings.diagnostics.copy_code", "复制诊断代码");
    copy_->setToolTip(copyText);
    copy_->setAccessibleName(copyText);
    // Visibility is set on every call and in both directions, as the same card may go from
    // unhealthy to healthy and back. Hidden blocks keep their old texts; they are filled again
    // before they next appear with an unhealthy snapshot.
    guidanceGap_->setVisible(!healthy);
    what_->setVisible(!healthy);
    data_->setVisible(!healthy);
    next_->setVisible(!healthy);
    if (!healthy) {
      what_->setTexts(settings::tr(table, "settings.diagnostics.failure.what.title", "发生了什么"),
                      failureGuidance(table, failureMessageKey(s.errorCode)));
      data_->setTexts(settings::tr(table, "settings.diagnostics.failure.data.title", "你的数据"),
                      settings::tr(table, "settings.diagnostics.failure.data.body",
                                   "本机数据仍保存在数据目录中，不会因为本地服务暂时不可用而丢失。"));
      // The body quotes the label of the check button, “重新检查”, and names the bundle export. If the
      // label in updatePage() changes, this text has to change with it.
      next_->setTexts(settings::tr(table, "settings.diagnostics.failure.next.title", "下一步"),
                      settings::tr(table, "settings.diagnostics.failure.next.body",
                                   "稍后点击“重新检查”；仍无法恢复时，导出诊断包并联系技术支持。"));
    }
  }

 private:
  static constexpr int kValueRows = 12;

  void applyStatusIcon() {
    core::theme::MaterialIcons::setOn(statusIcon_, healthy_ ? QStringLiteral("check_circle") : QStringLiteral("error"), 24,
                                      healthy_ ? primaryOf(statusIcon_) : errorOf(statusIcon_));
  }

  std::function<void(const QString&)> copyCode_;
  QLabel* statusIcon_ = nullptr;
  QLabel* status_ = nullptr;
  DiagnosticValueRow* rows_[kValueRows] = {};
  DiagnosticValueRow* code_ = nullptr;
  QToolButton* copy_ = nullptr;
  QWidget* guidanceGap_ = nullptr;
  DiagnosticGuidanceBlock* what_ = nullptr;
  DiagnosticGuidanceBlock* data_ = nullptr;
  DiagnosticGuidanceBlock* next_ = nullptr;
  QString codeText_;
  std::optional<bool> healthy_;
};

// The places where the usual causes are fixed.
class DiagnosticActionHub final : public QFrame {
 public:
  explicit DiagnosticActionHub(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("diagnostics_action_hub"));
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::md, Spacing::xl, Spacing::md, Spacing::md);
    column->setSpacing(Spacing::none);
    title_ = new QLabel(this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
    title_->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::none));
    column->addWidget(title_);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setProperty("tone", QStringLiteral("variant"));
    text_->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::md);
    column->addWidget(text_);
    // Builds one tile, from which the debug key is derived by its area name. Capturing by
    // reference is fine because the lambda is used within this constructor only; the tap action is
    // moved into the tile, which outlives it.
    const auto tile = [&](const char* area, const char* icon, std::function<void()> tap) {
      auto* t = new SettingsActionTile(QString::fromLatin1(icon), TileTone::primary, false, this);
      core::debug::applyDebugKey(t, core::debug::MCPDebugKeys::diagnosticsAction(QString::fromLatin1(area)));
      t->setChevron(true);
      t->setAction(std::move(tap));
      column->addWidget(t);
      return t;
    };
    plugins_ = tile("plugins", "extension", [this] { openPluginManager(this, false); });
    knowledge_ = tile("knowledge", "storage", [this] { goToLocation(this, QStringLiteral("/knowledge-base")); });
    providers_ = tile("providers", "hub", [this] { goToLocation(this, QStringLiteral("/settings/model-providers")); });
    tasks_ = tile("tasks", "task_alt", [this] { goToLocation(this, QStringLiteral("/task-monitor?view=terminal")); });
  }

  void show(const NodeAgentDiagnosticSnapshot& s, const TextTable& table) {
    title_->setText(settings::tr(table, "settings.diagnostics.actions.title", "常见问题处理"));
    text_->setText(settings::tr(table, "settings.diagnostics.actions.description", "从这里前往通常能解决问题的位置。"));
    // The accessible text is synchronised last, after title and subtitle have both been replaced,
    // so that it can't be left with the previous ones.
    const auto texts = [](SettingsActionTile* t, const QString& heading, const QString& subtitle) {
      t->parts().setTitle(heading);
      t->parts().setSubtitle(subtitle);
      t->syncAccessibleText();
    };
    texts(plugins_, settings::tr(table, "settings.diagnostics.actions.plugins", "插件"),
          settings::tr(table, "settings.diagnostics.actions.plugins.value", "{connected} / {total} 已连接",
                       {{QStringLiteral("connected"), s.pluginsConnected}, {QStringLiteral("total"), s.pluginsTotal}}));
    texts(knowledge_, settings::tr(table, "settings.diagnostics.actions.knowledge", "知识库"),
          settings::tr(table, "settings.diagnostics.actions.knowledge.desc", "检查知识库的导入与索引"));
    texts(providers_, settings::tr(table, "settings.diagnostics.actions.providers", "模型服务"),
          settings::tr(table, "settings.diagnostics.actions.providers.desc", "检查模型服务商和密钥"));
    texts(tasks_, settings::tr(table, "settings.diagnostics.actions.tasks", "任务"),
          settings::tr(table, "settings.diagnostics.actions.tasks.desc", "在任务监控的终端视图中查看运行输出"));
  }

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  SettingsActionTile* plugins_ = nullptr;
  SettingsActionTile* knowledge_ = nullptr;
  SettingsActionTile* providers_ = nullptr;
  SettingsActionTile* tasks_ = nullptr;
};

// The row's class is local to this source file, so callers elsewhere get it as a plain QWidget.
// Its texts are set once here, and the parent owns it.
QWidget* makeDiagnosticRow(const QString& label, const QString& value, const QString& valueKey, QWidget* parent) {
  auto* row = new DiagnosticValueRow(parent, valueKey);
  row->setTexts(label, value);
  return row;
}

// "report" becomes "report.zip" and is then passed to resolve(), because the dialog returned a
// different name from the one that will be written. "report.ZIP" already has the extension, as
// case is ignored, and comes back unchanged. "report.tar" turns into "report.tar.zip": another
// extension is kept, not replaced.
QString diagnosticBundleSavePath(const QString& chosen) {
  if (chosen.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    return chosen;
  }
  return core::file::SafeOutputFile::resolve(chosen + QStringLiteral(".zip"));
}

BundleSaveDialog systemBundleSaveDialog() {
  // The lambda is a coroutine, so it takes its strings by value and captures nothing; no reference
  // can dangle if the caller's arguments are gone. It doesn't suspend itself, but has the task
  // type that the caller awaits.
  return [](QWidget* parent, QString title, QString suggestedName, QString filter) -> QCoro::Task<std::optional<QString>> {
    const QString path = core::widgets::pickSaveFile(parent, title, suggestedName, filter);
    // An empty path means that no file was chosen. It becomes nullopt, which exportBundle() treats
    // as neither success nor failure.
    if (path.isEmpty()) {
      co_return std::nullopt;
    }
    co_return diagnosticBundleSavePath(path);
  };
}

// The save dialog is handed in and kept for later exports. Both switches and the button are
// created without texts or state, which updateView() supplies.
DiagnosticBundleCard::DiagnosticBundleCard(BundleSaveDialog saveDialog, QWidget* parent)
    : ConsumerWidget(parent), saveDialog_(std::move(saveDialog)) {
  setObjectName(QStringLiteral("diagnostics_bundle_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* card = cardFrame(this, QStringLiteral("diagnostics_bundle_frame"));
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  header->addWidget(iconLabel(card, QStringLiteral("folder_zip"), 20, primaryOf));
  title_ = new QLabel(card);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  header->addWidget(title_, 1);
  column->addLayout(header);
  description_ = new QLabel(card);
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("variant"));
  column->addWidget(description_);
  knowledge_ = new SettingsSwitchRow(card);
  knowledge_->setObjectName(QStringLiteral("diagnostics_bundle_knowledge"));
  knowledge_->layout()->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
  column->addWidget(knowledge_);
  tasks_ = new SettingsSwitchRow(card);
  tasks_->setObjectName(QStringLiteral("diagnostics_bundle_tasks"));
  tasks_->layout()->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
  column->addWidget(tasks_);
  auto* actions = new QHBoxLayout;
  export_ = new QPushButton(card);
  export_->setObjectName(QStringLiteral("diagnostics_bundle_export"));
  core::theme::setVariant(export_, "variant", "filled");
  export_->setCursor(Qt::PointingHandCursor);
  // The button gets a layout of its own so that the spinner can sit at its left edge, inside the
  // button. The stretch keeps the spinner there, and updateView() shows it in place of the icon.
  auto* buttonRow = new QHBoxLayout(export_);
  buttonRow->setContentsMargins(Spacing::lg, Spacing::none, Spacing::none, Spacing::none);
  spinner_ = new BusySpinner(16, 2, export_);
  spinner_->setColourOnPrimary(true);
  spinner_->hide();
  buttonRow->addWidget(spinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  buttonRow->addStretch(1);
  connect(export_, &QPushButton::clicked, this, [this] { exportBundle(); });
  actions->addWidget(export_);
  actions->addStretch(1);
  column->addSpacing(8);
  column->addLayout(actions);
}

// Derives everything on the card from the language, the two include flags and exporting_. Code
// that changes one of these members calls scheduleUpdate() and leaves the widgets alone.
void DiagnosticBundleCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(settings::tr(table, "settings.diagnostics.bundle.title", "诊断包"));
  description_->setText(settings::tr(table, "settings.diagnostics.bundle.description",
                                     "由本地服务收集运行日志和状态，打包成一个 zip 文件，供技术支持排查问题。"));
  knowledge_->setTexts(settings::tr(table, "settings.diagnostics.bundle.knowledge", "包含知识库信息"),
                       settings::tr(table, "settings.diagnostics.bundle.knowledge.desc", "知识库的数量、状态和索引概况，不含文件内容"));
  tasks_->setTexts(settings::tr(table, "settings.diagnostics.bundle.tasks", "包含任务信息"),
                   settings::tr(table, "settings.diagnostics.bundle.tasks.desc", "最近任务的状态和错误摘要"));
  knowledge_->setValue(includeKnowledge_);
  tasks_->setValue(includeTasks_);
  // During an export the switches have no handler, so they keep showing the choices the running
  // export was started with.
  if (exporting_) {
    knowledge_->setOnChanged(nullptr);
    tasks_->setOnChanged(nullptr);
  } else {
    // The handler records the choice and asks for a rebuild; the switch then gets its value back
    // from the member, which remains the one source of the state.
    knowledge_->setOnChanged([this](bool on) {
      includeKnowledge_ = on;
      scheduleUpdate();
    });
    tasks_->setOnChanged([this](bool on) {
      includeTasks_ = on;
      scheduleUpdate();
    });
  }
  export_->setEnabled(!exporting_);
  export_->setText(exporting_ ? settings::tr(table, "settings.diagnostics.bundle.exporting", "正在导出…")
                              : settings::tr(table, "settings.diagnostics.bundle.export", "导出诊断包"));
  spinner_->setVisible(exporting_);
  // Icon and spinner take turns at the left of the button. The icon is set here and not in a theme
  // handler because it depends on exporting_ as well as on the scheme.
  export_->setIcon(exporting_ ? QIcon()
                              : core::theme::MaterialIcons::icon(QStringLiteral("archive"),
                                                                 toQColor(ThemeContextX::scheme(this).onPrimary), 18));
}

// Collects the bundle, asks where to put it and writes it, in that order, so the user isn't asked
// for a place if collecting fails. The three locals record how it ended: unwritten for a local
// file error, failed for anything else that was thrown, saved for a written file. If none is set,
// the user cancelled the dialog and no message appears.
QCoro::Task<> DiagnosticBundleCard::exportBundle() {
  auto* container = scope();
  // The button is disabled during an export, but that takes effect with the rebuild; testing
  // exporting_ here turns away a second call before that.
  if (container == nullptr || exporting_) {
    co_return;
  }
  QPointer<DiagnosticBundleCard> self(this);
  exporting_ = true;
  scheduleUpdate();
  bool failed = false;
  std::optional<core::file::LocalFileError> unwritten;
  bool saved = false;
  try {
    const auto gateway = container->read(nodeAgentDiagnosticBundleGatewayProvider);
    // The two flags are read at this call, so the content of the bundle is settled before the save
    // dialog opens.
    const DiagnosticBundle bundle = co_await gateway->generate(includeKnowledge_, includeTasks_);
    // The card may be destroyed during any wait, and the next step uses its members and passes it
    // on as the dialog's parent. The test is therefore repeated after each co_await.
    if (!self) {
      co_return;
    }
    const auto table = container->read(core::i18n::effectiveI18nProvider);
    const auto path = co_await saveDialog_(this, settings::tr(table, "settings.diagnostics.bundle.save", "保存诊断包"),
                                           diagnosticBundleFileName(bundle.generatedAt),
                                           settings::tr(table, "settings.diagnostics.bundle.filter", "ZIP 压缩包 (*.zip)"));
    if (!self) {
      co_return;
    }
    if (path) {
      // saved is set only after the write has returned. If the write throws, control goes to a
      // handler below and the success message can't appear.
      writeDiagnosticBundle(bundle, *path);
      saved = true;
    }
  } catch (const core::file::LocalFileError& e) {
    unwritten = e;
  } catch (...) {
    failed = true;
  }
  // Needed here although the block above tests it too: an exception thrown out of a wait skips
  // those tests.
  if (!self) {
    co_return;
  }
  // Read again and not carried over from above, as the language may have changed while the dialog
  // was open, and the first table is out of reach if something was thrown.
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  if (unwritten) {
    // The file the user chose stays as it was; the cause is theirs to act on.
    core::feedback::postFailure(
        feedbackOf(*container),
        core::feedback::localFailure(table, *unwritten)
            .told(settings::tr(table, "settings.diagnostics.bundle.write_failure", "诊断包未能保存：{error}",
                               {{QStringLiteral("error"), core::feedback::localFailureText(table, *unwritten)}})));
  } else if (failed) {
    feedbackOf(*container).error(settings::tr(table, "settings.diagnostics.bundle.failure", "诊断包导出失败，请稍后重试"));
  } else if (saved) {
    feedbackOf(*container).success(settings::tr(table, "settings.diagnostics.bundle.success", "诊断包已保存"));
  }
  // Success, failure and cancelling all pass through here, so the button becomes usable again. The
  // early returns in between happen only when the card no longer exists.
  exporting_ = false;
  scheduleUpdate();
}

NodeAgentDiagnosticsPage::NodeAgentDiagnosticsPage(BundleSaveDialog saveDialog, QWidget* parent)
    : SettingsPageFrame(1040, parent) {
  setObjectName(QStringLiteral("node_agent_diagnostics_page"));
  body()->setSpacing(Spacing::xl);
  body()->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xxxl);
  description_ = core::widgets::plainLabel({}, bodyWidget());
  description_->setWordWrap(true);
  core::theme::setTextRole(description_, core::theme::TextRole::bodyLarge);
  body()->addWidget(description_);
  // Stays empty until updatePage() adds the first card. Its place in the body is fixed here, so
  // cards made later still appear above the button and the bundle card.
  checkArea_ = new QVBoxLayout;
  checkArea_->setSpacing(Spacing::xl);
  body()->addLayout(checkArea_);
  auto* buttonRow = new QHBoxLayout;
  runCheck_ = new QPushButton(bodyWidget());
  core::debug::applyDebugKey(runCheck_, QStringLiteral("diagnostics_run_check"));
  core::theme::setVariant(runCheck_, "variant", "filled");
  runCheck_->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(runCheck_, [this] {
    runCheck_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                        toQColor(ThemeContextX::scheme(runCheck_).onPrimary), 18));
  });
  // The page starts no check of its own. It invalidates the provider, and updatePage(), which
  // watches that provider, shows what comes of it.
  connect(runCheck_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(nodeAgentDiagnosticSnapshotProvider);
    }
  });
  buttonRow->addWidget(runCheck_);
  buttonRow->addStretch(1);
  body()->addLayout(buttonRow);
  bundle_ = new DiagnosticBundleCard(std::move(saveDialog), bodyWidget());
  body()->addWidget(bundle_);
  body()->addStretch(1);
}

// Works in four steps whose order matters: find out which of data, error or loading applies,
// create the parts that are missing for it, fill them in, and set the visibility of every part
// made so far.
void NodeAgentDiagnosticsPage::updatePage() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto snapshot = watch(nodeAgentDiagnosticSnapshotProvider);
  setPageTitle(settings::tr(table, "settings.diagnostics.title", "本地服务诊断"));
  description_->setText(settings::tr(table, "settings.diagnostics.description",
                                     "检查本机 Node Agent 是否正常运行。遇到连接或处理问题时，可以把诊断代码或诊断包提供给技术支持。"));
  runCheck_->setText(settings::tr(table, "settings.diagnostics.run_check", "重新检查"));
  // Keeps the user from requesting another check while the provider is still loading.
  runCheck_->setEnabled(!snapshot.isLoading());
  // when() calls exactly one of its three functions, so these two flags can't both be true; if
  // both are false the state is loading.
  const bool hasData = snapshot.when([](const NodeAgentDiagnosticSnapshot&) { return true; },
                                       [](const core::state::AsyncError&) { return false; }, [] { return false; });
  const bool hasError = !hasData && snapshot.when([](const NodeAgentDiagnosticSnapshot&) { return false; },
                                                  [](const core::state::AsyncError&) { return true; }, [] { return false; });
  // Each part is made when first needed and then only shown, hidden and given new values.
  if (hasData && snapshot_ == nullptr) {
    // The callback captures the page, which is sound because the card sits inside the page's body
    // and doesn't outlive it.
    snapshot_ = new DiagnosticSnapshotCard(bodyWidget(), [this](const QString& code) { copyDiagnosticCode(code); });
    hub_ = new DiagnosticActionHub(bodyWidget());
    checkArea_->addWidget(snapshot_);
    checkArea_->addWidget(hub_);
  }
  if (hasError && failure_ == nullptr) {
    failure_ = new core::access::UnexpectedDiagnosticCard(bodyWidget());
    checkArea_->addWidget(failure_);
  }
  // loading_ and loadingText_ are likewise set together. The frame is kept as a member because it
  // is the part to hide; the label, because its text follows the language.
  if (!hasData && !hasError && loading_ == nullptr) {
    auto* card = cardFrame(bodyWidget(), QStringLiteral("diagnostics_loading_card"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Insets::all(Spacing::xl));
    row->setSpacing(Spacing::lg);
    row->addWidget(new BusySpinner(20, 2, card));
    loadingText_ = new QLabel(card);
    row->addWidget(loadingText_, 1);
    loading_ = card;
    checkArea_->addWidget(card);
  }
  // The pointers used in the data and loading branches are not tested, since the creation steps
  // above have just made sure that they exist for the same state. Moving this call further up
  // would dereference null on the first run.
  snapshot.when(
      [&](const NodeAgentDiagnosticSnapshot& s) {
        snapshot_->show(s, table);
        hub_->show(s, table);
      },
      [](const core::state::AsyncError&) {},
      [&] { loadingText_->setText(settings::tr(table, "settings.diagnostics.checking", "正在检查本地服务…")); });
  // Each part that exists is set to visible or hidden on every run, so the card of the previous
  // state disappears when the next one comes up. A part that was never needed is still null and is
  // skipped.
  if (snapshot_ != nullptr) {
    snapshot_->setVisible(hasData);
    hub_->setVisible(hasData);
  }
  if (failure_ != nullptr) failure_->setVisible(hasError);
  if (loading_ != nullptr) loading_->setVisible(!hasData && !hasError);
}

// The code goes to the clipboard in any case. The confirmation is tied to a scope, which supplies
// its text and target, and to the page being visible, so no message appears for a page the user
// has left.
void NodeAgentDiagnosticsPage::copyDiagnosticCode(const QString& code) {
  QApplication::clipboard()->setText(code);
  if (auto* container = scope(); container != nullptr && isVisible()) {
    feedbackOf(*container).success(settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                                "settings.diagnostics.code_copied", "诊断代码已复制"));
  }
}

}  // namespace features::settings

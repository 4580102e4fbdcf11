/*
 * Builds the area pages as a title, a line of text and a row of fact chips above an empty state,
 * and the tab page that holds them. Each area page passes its texts, its provider and a describe
 * function to setupFactsPlaceholder(), which fills the page with a FactsBody. A change of language
 * or of the provider's value runs updateView(), which renews the texts and the empty state and
 * rebuilds the chips from facts(); a new theme takes the same path through scheduleUpdate().
 * Loading and failure are settled in FactsBody, so the describe functions see only models without
 * an error message.
 */
#include "features/environment/presentation/environment_pages.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/environment/presentation/environment_providers.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

namespace features::environment {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Texts of one page as plain pointers, which the body copies and reads again at every update, so
// they must point to string literals or other storage that outlives the page. Each key is paired
// with its fallback; the fallbacks are read as UTF-8, names and keys as Latin-1.
struct PlaceholderText final {
  const char* objectName;
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* lineKey;
  const char* line;
  const char* emptyKey;
  const char* empty;
};

// Title and one line above the empty state, with what is already known of the area as a row
// of facts between them; the paddings follow the page width.
class PlaceholderBody : public core::state::ConsumerWidget {
 public:
  // Creates the widgets once with the fallback texts; updateView() later puts the translated ones
  // in the same labels.
  PlaceholderBody(const PlaceholderText& text, QWidget* page) : ConsumerWidget(page), text_(text) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* tile = new QLabel(header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    const QString icon = QString::fromLatin1(text.icon);
    // Both the tile's background and its pixmap have colours fixed when made, so both are renewed
    // on a theme change. The device pixel ratio keeps the icon sharp on scaled screens.
    core::theme::onThemeChange(tile, [tile, icon] {
      const auto& s = ThemeContextX::scheme(tile);
      tile->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;")
                              .arg(core::theme::cssColor(s.primaryContainer)));
      tile->setPixmap(core::theme::MaterialIcons::pixmap(icon, 24, toQColor(s.onPrimaryContainer),
                                                         tile->devicePixelRatioF()));
    });
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(QString::fromUtf8(text.title), header);
    auto* title = title_;
    title->setObjectName(QStringLiteral("environment_page_title"));
    core::theme::setTextRole(title, core::theme::TextRole::headlineSmall);
    line_ = new QLabel(QString::fromUtf8(text.line), header);
    auto* line = line_;
    line->setObjectName(QStringLiteral("environment_page_line"));
    line->setWordWrap(true);
    line->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(line, core::theme::TextRole::bodyMedium);
    texts->addWidget(title);
    texts->addWidget(line);
    facts_ = new QWidget(header);
    facts_->setObjectName(QStringLiteral("environment_page_facts"));
    auto* factsRow = new QHBoxLayout(facts_);
    factsRow->setContentsMargins(0, 8, 0, 0);
    factsRow->setSpacing(8);
    // The stretch pushes the chips to the left and stays the last item of the row; showFacts()
    // counts on finding it there.
    factsRow->addStretch(1);
    facts_->hide();
    texts->addWidget(facts_);
    // The fact chips take their colours when built; a new theme builds them again.
    core::theme::onThemeChange(facts_, [this] { scheduleUpdate(); });
    row->addLayout(texts, 1);
    column->addWidget(header);
    empty_ = new core::widgets::EmptyState(icon, QString::fromUtf8(text.empty),
                                           QString::fromUtf8(kEmptySubtitle), nullptr, this);
    column->addWidget(empty_, 1);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Uses the width from the event, so the padding follows the new size.
    layout()->setContentsMargins(core::layout::AppLayoutConstraints::pagePadding(event->size().width()));
    QWidget::resizeEvent(event);
  }

  void updateView() override {
    const auto table = watch(core::i18n::effectiveI18nProvider);
    // Holds the table by reference, which is enough because it is used only within this update.
    const auto text = [&table](const char* key, const char* fallback) {
      return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    title_->setText(text(text_.titleKey, text_.title));
    line_->setText(text(text_.lineKey, text_.line));
    // The empty state fixes its texts when built; swap it for one in the current language.
    auto* next = new core::widgets::EmptyState(QString::fromLatin1(text_.icon), text(text_.emptyKey, text_.empty),
                                               text(kEmptySubtitleKey, kEmptySubtitle), nullptr, this);
    // The new empty state takes the old one's place in the column, so it stays below the header.
    layout()->replaceWidget(empty_, next);
    // The old widget is destroyed once control is back in the event loop, while empty_ already
    // moves on, so the next update replaces the right one.
    empty_->deleteLater();
    empty_ = next;
    // facts() is called inside the update so that what it watches triggers the next update too.
    showFacts(facts());
  }

  // What the area's state holder knows now (watched, so the row follows it); none by default.
  virtual QStringList facts() { return {}; }

 private:
  // Rebuilds the whole row instead of comparing old and new facts, which also gives the chips the
  // current theme's colours.
  void showFacts(const QStringList& facts) {
    auto* row = static_cast<QHBoxLayout*>(facts_->layout());
    // Stops when only the trailing stretch is left: with three chips the count is 4, so three
    // rounds remove them from the front.
    while (row->count() > 1) {
      QLayoutItem* item = row->takeAt(0);
      // A layout item does not own its widget, so the chip and the item taken from the layout are
      // deleted separately.
      delete item->widget();
      delete item;
    }
    const auto& s = ThemeContextX::scheme(this);
    for (int i = 0; i < facts.size(); ++i) {
      auto* chip = new QLabel(facts[i], facts_);
      chip->setObjectName(QStringLiteral("environment_page_fact"));
      chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:12px;"
                                         "padding:3px 10px;}")
                              .arg(core::theme::cssColor(s.onSurfaceVariant), core::theme::cssColor(s.surfaceContainerLow),
                                   core::theme::cssColor(s.outlineVariant)));
      core::theme::setTextRole(chip, core::theme::TextRole::labelMedium);
      // Inserting at the fact's own index keeps the order and stays ahead of the stretch: two
      // facts give chip, chip, stretch.
      row->insertWidget(i, chip);
    }
    // Without facts the row is hidden, so its top margin leaves no gap under the line.
    facts_->setVisible(!facts.isEmpty());
  }

 public:

 private:
  static constexpr const char* kEmptySubtitleKey = "environment.placeholder.subtitle";
  static constexpr const char* kEmptySubtitle = "详细检测结果将显示在这里。";
  // A copy, since the constructor's argument is often a temporary and updateView() needs the texts
  // later.
  PlaceholderText text_;
  QLabel* title_ = nullptr;
  QLabel* line_ = nullptr;
  // The empty state now in the layout; replaced at every update, so don't keep this pointer
  // elsewhere.
  core::widgets::EmptyState* empty_ = nullptr;
  QWidget* facts_ = nullptr;
};

using FactText = std::function<QString(const char* key, const char* fallback, const core::i18n::I18nArgs& args)>;

// The facts of one state holder: "检测中…" while loading, its error text, or what describe says.
template <class Provider, class Model>
class FactsBody final : public PlaceholderBody {
 public:
  // The body is created with the page as its parent, which then owns it.
  FactsBody(const PlaceholderText& text, QWidget* page, const Provider& provider,
            std::function<QStringList(const Model&, const FactText&)> describe)
      : PlaceholderBody(text, page), provider_(provider), describe_(std::move(describe)) {}

  // Picks the chips in a fixed order: loading, no value, error message, then the model. The table
  // and the provider are both watched before the first return, so the body is updated again when a
  // load ends.
  QStringList facts() override {
    const auto table = watch(core::i18n::effectiveI18nProvider);
    const FactText text = [&table](const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
      return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
    };
    const auto value = watch(provider_);
    // Checked before the value, because a refresh keeps the previous model while it loads. The row
    // then shows the detecting text instead of figures about to be replaced.
    if (value.isLoading()) {
      return {text("environment.fact.detecting", "检测中…", {})};
    }
    const Model* model = value.valuePtr();
    // Neither loading nor holding a model, as after an error of the provider itself: no chips, and
    // the row is hidden.
    if (model == nullptr) {
      return {};
    }
    // A failed fetch can arrive as a model that carries only a message. Describing it would
    // present empty fields as findings, such as a disk page with 0 partitions, so the message is
    // the only chip.
    if (!model->errorMessage.isEmpty()) {
      return {model->errorMessage};
    }
    // The text function refers to this call's table, so describe_ must use it at once and not
    // store it.
    return describe_(*model, text);
  }

 private:
  // Kept by reference, so the provider must outlive the page; don't pass a temporary.
  const Provider& provider_;
  std::function<QStringList(const Model&, const FactText&)> describe_;
};

// Gives a page its name and a single body that fills it; without a body it creates a plain one,
// which has no facts. The page must not have a layout yet. Margins are zero here because the body
// sets its own padding from the width.
void setupPlaceholder(QWidget* page, const PlaceholderText& text, PlaceholderBody* body = nullptr) {
  page->setObjectName(QString::fromLatin1(text.objectName));
  page->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body != nullptr ? body : new PlaceholderBody(text, page));
}

// Callers name both template arguments, because Model cannot be deduced from a lambda passed as a
// std::function.
template <class Provider, class Model>
void setupFactsPlaceholder(QWidget* page, const PlaceholderText& text, const Provider& provider,
                           std::function<QStringList(const Model&, const FactText&)> describe) {
  setupPlaceholder(page, text, new FactsBody<Provider, Model>(text, page, provider, std::move(describe)));
}

// Lets a describe function write an empty string for an unknown field and keep its list in one
// expression: {"linux", "", "host", ""} becomes {"linux", "host"}. Qt treats null and empty
// strings as equal here, so both kinds are removed.
QStringList nonEmpty(QStringList items) {
  items.removeAll(QString());
  return items;
}

}  // namespace

EnvironmentPage::EnvironmentPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("environment_page"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new core::widgets::LazyTabView(this);
  tabs->setObjectName(QStringLiteral("environment_tabs"));
  // What a tab needs: a translation key with its fallback label, an icon name, and a function that
  // makes the page.
  struct Tab {
    const char* key;
    const char* label;
    const char* icon;
    std::function<QWidget*()> build;
  };
  // Each tab is labelled with the title of its page.
  const Tab entries[] = {
      {"environment.os.title", "系统", "desktop_windows", [] { return new OsEnvPage; }},
      {"environment.cpu.title", "CPU", "memory", [] { return new CpuEnvPage; }},
      {"environment.memory.title", "内存", "developer_board", [] { return new MemoryEnvPage; }},
      {"environment.disk.title", "磁盘", "storage", [] { return new DiskEnvPage; }},
      {"environment.gpu.title", "GPU", "monitor", [] { return new GpuEnvPage; }},
      {"environment.software.title", "软件", "widgets",
       [] {
         // This tab watches no state holder: it is a plain widget with the default body, so its
         // title and line follow the language but no chips appear.
         auto* page = new QWidget;
         setupPlaceholder(page, {"environment_software_page", "widgets", "environment.software.title", "软件",
                                 "environment.software.description", "本地 AI 处理所需的软件、版本与安装指引。",
                                 "environment.placeholder.title", "环境详情即将上线"});
         return page;
       }},
  };
  QStringList icons;
  std::vector<std::pair<QString, QString>> labels;
  for (const auto& tab : entries) {
    labels.emplace_back(QString::fromLatin1(tab.key), QString::fromUtf8(tab.label));
    // Tabs are added in array order with their fallback labels, so index i in the callbacks below
    // means the same tab in labels and icons.
    tabs->addTab(labels.back().second, tab.build);
    icons << QString::fromLatin1(tab.icon);
  }
  // The labels are copied into the callback, which runs again on later changes of language, long
  // after this constructor has returned.
  core::i18n::followTexts(tabs, [tabs, labels](const std::optional<core::i18n::I18nService>& table) {
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
      tabs->setTabText(i, core::i18n::tr(table, labels[i].first, labels[i].second));
    }
  });
  auto* bar = tabs->tabBar();
  bar->setExpanding(true);
  bar->setDocumentMode(true);
  bar->setIconSize(QSize(16, 16));
  bar->setMinimumHeight(48);
  // Icons carry the colour they were drawn with, so all of them are drawn again for a new theme.
  core::theme::onThemeChange(bar, [bar, icons] {
    const QColor c = toQColor(ThemeContextX::scheme(bar).onSurfaceVariant);
    for (int i = 0; i < icons.size(); ++i) {
      bar->setTabIcon(i, core::theme::MaterialIcons::icon(icons[i], c, 16));
    }
  });
  layout->addWidget(tabs);
}

OsEnvPage::OsEnvPage(QWidget* parent) : QWidget(parent) {
  setupFactsPlaceholder<decltype(osEnvProvider), OsInfo>(
      this,
      {"environment_os_page", "desktop_windows", "environment.os.title", "系统", "environment.os.description",
       "操作系统版本、内核、主机名、时区与运行时间。", "environment.placeholder.title", "环境详情即将上线"},
      osEnvProvider, [](const OsInfo& os, const FactText& text) {
        // The distribution's name is preferred, with the plain system name as the fallback. Kernel
        // and host are left empty when unknown, so that no chip shows a prefix without a value. A
        // model with only os = "linux" gives the single chip "linux".
        return nonEmpty(
            {os.distroPretty.isEmpty() ? os.os : os.distroPretty,
             os.kernelVersion.isEmpty() ? QString()
                                        : text("environment.fact.kernel", "内核 {version}", {{"version", os.kernelVersion}}),
             os.hostname.isEmpty() ? QString() : text("environment.fact.host", "主机 {name}", {{"name", os.hostname}}),
             os.arch});
      });
}

CpuEnvPage::CpuEnvPage(QWidget* parent) : QWidget(parent) {
  setupFactsPlaceholder<decltype(cpuEnvProvider), CpuInfo>(
      this,
      {"environment_cpu_page", "memory", "environment.cpu.title", "CPU", "environment.cpu.description",
       "处理器型号、核心数量、频率、缓存与指令集。", "environment.placeholder.title", "环境详情即将上线"},
      cpuEnvProvider, [](const CpuInfo& cpu, const FactText& text) {
        // The logical count is shown whatever its value, the physical count only above zero, so an
        // undetected one leaves no chip. A model with 3 logical and 2 physical cores gives the
        // name and two counts.
        return nonEmpty({cpu.model,
                         text("environment.fact.logical_cores", "{count} 个逻辑核心", {{"count", cpu.logicalCores}}),
                         cpu.physicalCores > 0 ? text("environment.fact.physical_cores", "{count} 个物理核心",
                                                      {{"count", cpu.physicalCores}})
                                               : QString()});
      });
}

MemoryEnvPage::MemoryEnvPage(QWidget* parent) : QWidget(parent) {
  setupFactsPlaceholder<decltype(memoryEnvProvider), MemoryInfo>(
      this,
      {"environment_memory_page", "developer_board", "environment.memory.title", "内存",
       "environment.memory.description", "内存总量与占用、交换空间以及各内存插槽。", "environment.placeholder.title",
       "环境详情即将上线"},
      memoryEnvProvider, [](const MemoryInfo& m, const FactText& text) {
        // These three texts are never empty, so no filtering is needed. The percentage is rounded
        // to a whole number: 75.0 appears as 75 and 72.6 as 73.
        return QStringList{
            text("environment.fact.memory_total", "共 {size}", {{"size", formatEnvironmentBytes(m.totalBytes)}}),
            text("environment.fact.memory_available", "可用 {size}",
                 {{"size", formatEnvironmentBytes(m.availableBytes)}}),
            text("environment.fact.memory_usage", "使用率 {percent}%",
                 {{"percent", QString::number(m.usagePercent, 'f', 0)}})};
      });
}

DiskEnvPage::DiskEnvPage(QWidget* parent) : QWidget(parent) {
  setupFactsPlaceholder<decltype(diskEnvProvider), DiskInfo>(
      this,
      {"environment_disk_page", "storage", "environment.disk.title", "磁盘", "environment.disk.description",
       "各分区的容量与可用空间，以及磁盘设备。", "environment.placeholder.title", "环境详情即将上线"},
      diskEnvProvider, [](const DiskInfo& d, const FactText& text) {
        // Both chips appear even for an empty list, which then reads as 0 partitions; a failed
        // fetch with a message doesn't get this far.
        return QStringList{
            text("environment.fact.partitions", "{count} 个分区", {{"count", static_cast<int>(d.partitions.size())}}),
            text("environment.fact.largest_free", "最多 {size} 可用",
                 {{"size", formatEnvironmentBytes(d.largestFreeBytes())}})};
      });
}

GpuEnvPage::GpuEnvPage(QWidget* parent) : QWidget(parent) {
  setupFactsPlaceholder<decltype(gpuEnvironmentProvider), GpuEnvironment>(
      this,
      {"environment_gpu_page", "monitor", "environment.gpu.title", "GPU", "environment.gpu.description",
       "显卡设备、驱动与加速运行库，以及安装指引。", "environment.placeholder.title", "环境详情即将上线"},
      gpuEnvironmentProvider, [](const GpuEnvironment& g, const FactText& text) {
        // A fetch without an error message but with no devices is a finding of its own, so it gets
        // a chip saying so instead of an empty row.
        if (g.gpus.isEmpty()) {
          return QStringList{text("environment.fact.no_gpu", "未检测到 GPU", {})};
        }
        // One chip per device in the order of the list; two cards of the same name give two chips.
        QStringList names;
        for (const auto& gpu : g.gpus) {
          names << gpu.name;
        }
        return names;
      });
}

}  // namespace features::environment

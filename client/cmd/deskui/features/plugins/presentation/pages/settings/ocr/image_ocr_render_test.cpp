// Renders the image OCR plugin's page offscreen from the demo run's answers (the fake node agent
// serving scenarios/demo.d/plugin_manager.json and image_ocr.json): each tab, the debug page with
// recognised receipts and a failed scan, a detail page, and the page while the worker is stopped,
// in Chinese and English, light and dark, to PNG files under image_ocr_renders/.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_display.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_settings_page.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "testing/render_gallery.h"

namespace features::plugin_manager {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;
namespace common = vantrel::client::common;

// Gives the page a set number of event turns where there is no single condition to wait for, such
// as layout, painting or late answers. Where a condition exists, the test uses spinUntil instead.
void ocrSpin(int turns = 40) { deskui_testing::runEvents(turns, 25); }

// The demo scenario with the plugin manager's and the OCR plugin's answers.
QString ocrDemoScenario() {
  const QString dir = QStringLiteral(IMAGE_OCR_SCENARIO_DIR);
  const auto read = [](const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT needs a void
    // function. A file that cannot be opened is reported and then read as an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  // This is a copy of the object inside demo, so the merged methods must be inserted back below or
  // the fragments would be lost.
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  for (const char* fragment : {"plugin_manager.json", "image_ocr.json"}) {
    const auto own =
        read(dir + QStringLiteral("/demo.d/") + QLatin1String(fragment)).value(QStringLiteral("methods")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) {
      // An insert replaces an existing key, so a fragment's answer wins over the one in demo.json,
      // and image_ocr.json wins over plugin_manager.json.
      methods.insert(it.key(), it.value());
    }
  }
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// A receipt-like photo with a few printed lines.
void writeReceipt(const QString& path, const QStringList& lines, QColor paper) {
  // Paints the paper as a rounded sheet on a darker ground, then one text line every 40 pixels.
  // The sheet spans y 24 to 336 and baselines start at 64, so a fifth line sits at 64 + 4 × 40 =
  // 224; an eighth, at 344, would fall off the sheet.
  QImage image(480, 360, QImage::Format_RGB32);
  image.fill(QColor(92, 84, 76));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(paper);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(70, 24, 340, 312), 6, 6);
  p.setPen(QColor(40, 40, 40));
  QFont f = p.font();
  f.setPixelSize(20);
  p.setFont(f);
  for (int i = 0; i < lines.size(); ++i) {
    p.drawText(QPointF(92, 64 + i * 40), lines[i]);
  }
  // Drawing is finished before the image is written to the file.
  p.end();
  image.save(path);
}

// Shares one agent process, connector, service and photo folder over the suite, while each look in
// the test gets its own scope and host widget. The raw static pointers are filled by
// SetUpTestSuite and freed by TearDownTestSuite.
class ImageOcrRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    // A failed start leaves this function at once with the later pointers still null, which
    // TearDownTestSuite can delete without harm. The agent has to run before the connector is
    // built from the files in its data directory.
    ASSERT_TRUE(agent->start(ocrDemoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    service = new PluginGrpcService(*connector);
    photos = new QTemporaryDir;
    writeReceipt(
        photos->filePath(QStringLiteral("receipt-cafe.png")),
        {QStringLiteral("STAR RIVER CAFE"), QStringLiteral("No. 2026-0142"), QStringLiteral("Cold brew  2 x 48.00"),
         QStringLiteral("Oat latte  1 x 32.00"), QStringLiteral("Total 120.00")},
        QColor(250, 248, 240));
    writeReceipt(photos->filePath(QStringLiteral("invoice-0917.png")),
                 {QStringLiteral("INVOICE"), QStringLiteral("Desk lamp 1 x 199"), QStringLiteral("Total 199")},
                 QColor(240, 246, 255));
    writeReceipt(photos->filePath(QStringLiteral("blurry-scan.png")), {QStringLiteral("~~~ ~~~~ ~~")},
                 QColor(200, 200, 200));
  }
  // Frees in the reverse order of creation: the service was built on the connector, and the
  // connector on the agent's files.
  static void TearDownTestSuite() {
    delete photos;
    delete service;
    delete connector;
    delete agent;
  }

  // A scope like the app's, signed in, with the OCR worker running or stopped.
  std::unique_ptr<testing::PluginSettingsTestScope> scopeFor(const RenderLook& look) {
    // Puts the suite's service and connector and the look's own text table in place of the
    // providers' values, so the pages talk to the fake agent in the language being rendered.
    auto scope = std::make_unique<testing::PluginSettingsTestScope>(
        std::vector<core::state::Override>{
            managerGrpcServiceProvider.overrideWithValue(service),
            core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))},
        false);
    return scope;
  }

  // The locale is process-wide, so it is set again for each look and put back in TearDown; theme
  // and size belong to the host alone.
  void prepare(RenderPanel& host, const RenderLook& look) {
    QLocale::setDefault(look.locale);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(1180, 820);
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // The look's suffix ends the file name, so the same page in another language or theme does not
  // overwrite this picture.
  void save(QWidget& host, const RenderLook& look, const QString& name) {
    // Receipts and the demo's plugin names are Chinese data: the English looks skip the walk's
    // language check, the Chinese ones hold the whole walk.
    deskui_testing::saveRender(host, nullptr, QStringLiteral(IMAGE_OCR_RENDER_DIR), name + look.shortSuffix(),
                               look.rules,
                               {.colours = 30,
                                .grid = 5,
                                .textKeys = true,
                                .accessibility = look.tag == QStringLiteral("zh_CN"),
                                .pixelRatio = 1.5});
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline PluginGrpcService* service = nullptr;
  static inline QTemporaryDir* photos = nullptr;
};

// Walks one page through its states in a fixed order for each look. Later pictures depend on
// earlier steps: the instance tab needs figures from the recognition run, and the detail page
// needs its results.
TEST_F(ImageOcrRender, EachTabFromTheDemo) {
  for (const auto& look : deskui_testing::renderLooks()) {
    auto scope = scopeFor(look);
    auto& container = scope->container;
    container.invalidate(installedPluginsProvider);
    // Declared after the scope, so the host and its widgets are destroyed first and do not outlive
    // the container they read from.
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, look);
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);

    // The worker stopped: the indicator, and the config tab's error lines.
    auto* page = new PluginSettingsPage(QStringLiteral("image_ocr"), nullptr, &host);
    column->addWidget(page);
    host.show();
    core::connection::testing::spinUntil([page] { return page->frame() != nullptr; });
    // The wait can end without a frame, so this check stops the test before the frame is used.
    ASSERT_NE(page->frame(), nullptr);
    ocrSpin(30);
    save(host, look, QStringLiteral("ocr_stopped_config_"));

    scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, true);
    core::connection::testing::spinUntil([&] { return container.read(engineConfigProvider).config.has_value(); });
    ocrSpin(30);
    save(host, look, QStringLiteral("ocr_config_"));

    // A run over three photos (one fails), so the instance tab has figures and the debug tab results.
    auto& batch = container.read(batchRecognitionProvider.notifier());
    // Starts from an empty list, so the run covers just the three photos scanned next.
    batch.clearImages();
    auto items = core::async::blockingWait(FileHelper::scanDirectory(photos->path())).items;
    // Fixes the order whatever the directory scan returned. Descending by name gives receipt-cafe,
    // invoice-0917, blurry-scan.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->name > b->name; });
    batch.addImages(items);
    page->tabs()->setCurrentIndex(3);
    ocrSpin(20);
    // Looked up after the switch to the debug tab and some event turns, so that the tab's page has
    // been built.
    auto* debug = host.findChild<UnifiedRecognitionPage*>();
    ASSERT_NE(debug, nullptr);
    core::async::blockingWait(debug->startRecognition(), std::chrono::seconds(60));
    const auto state = container.read(batchRecognitionProvider);
    // Found by name after the run, so the picture does not depend on the position of the receipt
    // in the list.
    int selected = 0;
    for (int i = 0; i < static_cast<int>(state.images.size()); ++i) {
      if (state.images[static_cast<std::size_t>(i)]->name == QStringLiteral("receipt-cafe.png")) {
        selected = i;
      }
    }
    batch.selectImage(selected);
    ocrSpin(40);
    save(host, look, QStringLiteral("ocr_debug_result_"));
    for (int i = 0; i < static_cast<int>(state.images.size()); ++i) {
      // Selects the failed photo, so the result pane shows its error. With several failures the
      // last one would stay selected.
      if (state.images[static_cast<std::size_t>(i)]->status == ImageItemStatus::error) {
        batch.selectImage(i);
      }
    }
    ocrSpin(30);
    save(host, look, QStringLiteral("ocr_debug_error_"));

    // A detail page over the plugin page.
    batch.selectImage(selected);
    ocrSpin(20);
    auto* display = host.findChild<OcrResultDisplay*>();
    ASSERT_NE(display, nullptr);
    // Card 2 is the lines card: statistics, full text and lines come first in every result, before
    // the optional cards.
    display->cards().at(2)->openButton()->click();
    ocrSpin(20);
    save(host, look, QStringLiteral("ocr_lines_page_"));
    // Takes the detail page off again, so the following pictures show the tabs and not the page
    // above them.
    page->frame()->popPage();
    ocrSpin(10);

    page->tabs()->setCurrentIndex(1);
    core::connection::testing::spinUntil([&] {
      const auto s = container.read(metricsStreamProvider);
      // Waits for a sample that already counts the run; an earlier one would render the figures as
      // zero.
      return s.metrics && s.metrics->processing.totalImagesProcessed > 0;
    });
    ocrSpin(40);
    save(host, look, QStringLiteral("ocr_instance_"));

    page->tabs()->setCurrentIndex(2);
    ocrSpin(60);
    save(host, look, QStringLiteral("ocr_model_"));

    // Every tab again in the room the shell leaves at a 1280×850 and at a 1000×660 window.
    for (const auto& [size, tag] : {std::pair{QSize(1024, 754), "w1280"}, std::pair{QSize(744, 564), "w1000"}}) {
      // Both sizes are the window less 256 in width and 96 in height: 1280 × 850 leaves 1024 ×
      // 754, and 1000 × 660 leaves 744 × 564.
      host.resize(size);
      for (int i = 0; i < page->tabs()->count(); ++i) {
        page->tabs()->setCurrentIndex(i);
        ocrSpin(30);
        // The names carry window and tab, for example ocr_w1000_tab2_ and then the look's suffix.
        save(host, look, QStringLiteral("ocr_%1_tab%2_").arg(QLatin1String(tag)).arg(i));
      }
    }
    // The stream belongs to the scope; end it before the scope goes.
    container.read(metricsStreamProvider.notifier()).startSubscription();
    // Stopped between the two subscriptions, so that the second one finds no running worker.
    scope->setRunning(common::WORKER_TYPE_IMAGE_OCR, false);
    container.read(metricsStreamProvider.notifier()).startSubscription();
  }
}

}  // namespace
}  // namespace features::plugin_manager

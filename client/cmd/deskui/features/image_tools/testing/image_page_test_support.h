#pragma once

// What the tool page tests share: a provider scope without a text table (the pages' fallbacks
// show), the feedback the page posts, pickers that answer what the test says and a wait for the
// page's worker-thread steps.

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/image_tools/presentation/pages/common/image_tool_file_sources.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace itt {

struct PostedFeedback final {
  core::feedback::AppFeedbackSeverity severity;
  QString message;
  std::optional<QString> title;
};

class PageScope final {
 public:
  PageScope()
      : container_({core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}),
        pickers_({.pickFiles = [this](const QString& title, const QStringList& extensions) -> std::optional<QStringList> {
                    fileTitles << title;
                    pickedExtensions = extensions;
                    return nextFiles;
                  },
                  .pickFolder = [this](const QString& title) -> std::optional<QString> {
                    folderTitles << title;
                    return nextFolder;
                  }}) {
    core::state::attachScope(host, container_);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    subscription_ = container_.listen(core::feedback::appFeedbackProvider,
                                      [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                        if (e) {
                                          posted.push_back({e->severity, e->message, e->title});
                                        }
                                      });
  }

  // Puts the page into the scope and shows it.
  template <class Page>
  Page* mount(Page* page, QSize size = {1200, 800}) {
    host.layout()->addWidget(page);
    host.resize(size);
    host.show();
    QApplication::processEvents();
    return page;
  }

  // Runs the loop until the condition holds (worker steps and queued rebuilds).
  static bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
  }
  static void settle(int ms = 30) {
    QTest::qWait(ms);
  }

  [[nodiscard]] std::optional<PostedFeedback> last() const {
    return posted.empty() ? std::nullopt : std::optional<PostedFeedback>(posted.back());
  }

  QWidget host;
  std::vector<PostedFeedback> posted;
  std::optional<QStringList> nextFiles;
  std::optional<QString> nextFolder;
  QStringList fileTitles;
  QStringList folderTitles;
  QStringList pickedExtensions;

 private:
  core::state::ProviderContainer container_;
  features::image_tools::ScopedImageToolPickers pickers_;
  core::state::ProviderSubscription subscription_;
};

}  // namespace itt

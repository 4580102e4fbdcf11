#pragma once

// What the tool page tests share: a provider scope without a text table (the pages' fallbacks
// show), the feedback the page posts (with its action), pickers that answer what the test says,
// a file manager that records what it was asked to show, a wait for the page's worker-thread
// steps, and a hold on the worker threads (to close a page while its work is in flight).

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"

#include <QApplication>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace itt {

struct PostedFeedback final {
  core::feedback::AppFeedbackSeverity severity;
  QString message;
  std::optional<QString> title;
  std::optional<QString> actionLabel;
  std::shared_ptr<const std::function<void()>> onAction;
  std::optional<QString> diagnosticId;
  std::optional<core::feedback::AppFeedbackErrorGuidance> guidance;
};

class PageScope final {
 public:
  explicit PageScope(std::optional<core::i18n::I18nService> table = std::nullopt)
      : container_({core::i18n::effectiveI18nProvider.overrideWithValue(std::move(table)),
                    core::feedback::revealInFileManagerProvider.overrideWithValue(
                        core::feedback::RevealInFileManager(core::async::bindFrame(
                            [](auto* self, QString path) -> QCoro::Task<bool> {
                              self->revealed << path;
                              co_return true;
                            },
                            this)))}),
        pickers_(
            {.pickFiles = [this](const QString& title, const QStringList& extensions) -> std::optional<QStringList> {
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
                                          posted.push_back(
                                              {e->severity, e->message, e->title, e->actionLabel, e->onAction, e->diagnosticId, e->errorGuidance});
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
  QStringList revealed;

 private:
  core::state::ProviderContainer container_;
  features::image_tools::ScopedImageToolPickers pickers_;
  core::state::ProviderSubscription subscription_;
};

// A label below root that shows exactly this text now.
inline bool shownLabel(const QWidget* root, const QString& text) {
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text() == text) return true;
  }
  return false;
}

// Holds every thread of the worker pool until released: work started meanwhile waits in the
// queue, so a test can close a page while its call is in flight. Hide the windows meanwhile: the
// toolkit draws scaled pictures on these threads too.
class HeldWorkers final {
 public:
  HeldWorkers() : count_(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < count_; ++i) {
      QThreadPool::globalInstance()->start([this] {
        held_.release();
        gate_.acquire();
      });
    }
    held_.acquire(count_);
  }
  ~HeldWorkers() { release(); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  void release() {
    if (!released_) {
      released_ = true;
      gate_.release(count_);
    }
  }

 private:
  int count_;
  QSemaphore held_;
  QSemaphore gate_;
  bool released_ = false;
};

}  // namespace itt

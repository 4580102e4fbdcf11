#include "features/voice_production/presentation/providers/voice_production_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"

namespace features::voice_production {

namespace {

const core::log::TaggedLogger& vpStateLog() {
  static const core::log::TaggedLogger log(QStringLiteral("VoiceProduction"));
  return log;
}

}  // namespace

QCoro::Task<void> ProjectListNotifier::load() {
  auto alive = token();
  const int number = ++loadNumber_;
  auto next = state();
  next.isLoading = true;
  next.error.reset();
  next.failure = nullptr;
  setState(next);
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::exception_ptr failure;
  ProjectPage page;
  try {
    page = co_await gateway->listProjects();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive() || number != loadNumber_) co_return;
  auto done = state();
  done.isLoading = false;
  if (failure) {
    done.error = core::services::publicErrorMessage(failure);
    done.failure = failure;
  } else {
    done.projects = page.projects;
    done.total = page.total;
  }
  setState(done);
}

QCoro::Task<std::optional<QString>> ProjectListNotifier::deleteProject(QString projectId) {
  auto alive = token();
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::optional<QString> problem;
  std::exception_ptr failure;
  try {
    if (!co_await gateway->deleteProject(projectId)) {
      problem = core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral("novel.delete_refused"),
                               QStringLiteral("本地处理服务没有删除这个项目，项目仍保留。请稍后重试"));
    }
  } catch (...) {
    failure = std::current_exception();
    problem = core::services::publicErrorMessage(failure);
  }
  if (!alive.isAlive()) co_return problem;
  auto next = state();
  if (problem) {
    vpStateLog().w(QStringLiteral("deleteProject 未完成: ") + projectId);
    next.error = problem;
    next.failure = failure;
  } else {
    const auto before = next.projects.size();
    next.projects.removeIf([&](const VoiceProductionProject& p) { return p.id == projectId; });
    if (next.projects.size() != before) next.total = std::max(0, next.total - 1);
    next.error.reset();
    next.failure = nullptr;
  }
  setState(next);
  co_return problem;
}

QCoro::Task<void> ChapterListNotifier::load(QString projectId) {
  auto alive = token();
  const int number = ++loadNumber_;
  auto next = state();
  next.isLoading = true;
  next.error.reset();
  next.failure = nullptr;
  setState(next);
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::exception_ptr failure;
  ChapterPage page;
  try {
    page = co_await gateway->listChapters(projectId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive() || number != loadNumber_) co_return;
  auto done = state();
  done.isLoading = false;
  if (failure) {
    done.error = core::services::publicErrorMessage(failure);
    done.failure = failure;
  } else {
    done.chapters = page.chapters;
  }
  setState(done);
}

QCoro::Task<void> LineListNotifier::load(QString chapterId) {
  auto alive = token();
  chapterId_ = chapterId;
  const int number = ++loadNumber_;
  auto next = state();
  next.isLoading = true;
  next.error.reset();
  next.failure = nullptr;
  setState(next);
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::exception_ptr failure;
  LinePage page;
  try {
    page = co_await gateway->getChapterLines(chapterId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive() || number != loadNumber_) co_return;
  auto done = state();
  done.isLoading = false;
  if (failure) {
    done.error = core::services::publicErrorMessage(failure);
    done.failure = failure;
  } else {
    done.lines = page.lines;
  }
  setState(done);
}

QCoro::Task<void> LineListNotifier::reload() {
  if (chapterId_.isEmpty()) co_return;
  co_await load(chapterId_);
}

const core::state::Provider<bool> ttsWorkerRunningProvider(
    [](core::state::Ref& ref) { return ref.watch(core::connection::ttsChannelProvider) != nullptr; },
    {.name = "ttsWorkerRunningProvider"});

const core::state::FutureProvider<TTSCapabilities> ttsCapabilitiesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<TTSCapabilities> {
      (void)ref.watch(ttsWorkerRunningProvider);
      (void)ref.watch(core::connection::isConnectedProvider);
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      try {
        co_return co_await gateway->getTTSCapabilities();
      } catch (...) {
        co_return TTSCapabilities{};
      }
    },
    {.name = "ttsCapabilitiesProvider"});

const core::state::FutureProvider<QList<TTSModelInfo>> ttsModelsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<TTSModelInfo>> {
      (void)ref.watch(ttsWorkerRunningProvider);
      (void)ref.watch(core::connection::isConnectedProvider);
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      try {
        co_return co_await gateway->getTTSModels();
      } catch (...) {
        co_return QList<TTSModelInfo>{};
      }
    },
    {.name = "ttsModelsProvider"});

}  // namespace features::voice_production

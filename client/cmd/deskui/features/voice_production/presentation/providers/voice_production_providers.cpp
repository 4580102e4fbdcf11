/*
 * Loads the project, chapter and line lists, reads and writes project settings and line voices as
 * records, and defines the providers that pages watch. The three list notifiers share one path:
 * load remembers what was asked for, takes a new number and hands a fetch and a store function to
 * loadList, which publishes the loading state and then the answer or the failure. Their builds
 * raise the same number, which cuts off loads begun before, and repeat the remembered request. The
 * two record stores instead pass the gateway and copies of their ids to free coroutines, and judge
 * with holds whether an answer kept what was asked.
 */
#include "features/voice_production/presentation/providers/voice_production_providers.h"

#include "core/async/clock.h"
#include "core/connection/connection_providers.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"

#include <stdexcept>

namespace features::voice_production {

namespace {

const core::log::TaggedLogger& vpStateLog() {
  static const core::log::TaggedLogger log(QStringLiteral("VoiceProduction"));
  return log;
}

// The one way every list loads: loading set and the error cleared at once, the list kept while
// loading and after a failure, and only the latest load (number == current) writing its answer.
template <class Page, class State>
QCoro::Task<void> loadList(core::state::Notifier<State>& holder, core::state::BuildToken alive, int number,
                           const int& current, std::function<QCoro::Task<Page>()> fetch,
                           std::function<void(State&, const Page&)> store) {
  auto next = holder.state();
  next.isLoading = true;
  next.error.reset();
  next.failure = nullptr;
  holder.setState(next);
  std::exception_ptr failure;
  Page page;
  try {
    page = co_await fetch();
  } catch (...) {
    // Kept rather than handled here, so that the check below also drops the failure of a load that
    // has been overtaken.
    failure = std::current_exception();
  }
  // The token is asked first because holder and current both belong to the notifier. With loads 3
  // and 4 under way, 3 finds current at 4 and leaves without a trace; isLoading stays set until 4
  // answers.
  if (!alive.isAlive() || number != current) co_return;
  // Read afresh, since the state may have changed during the wait: publishing the earlier copy
  // after a failed fetch would bring back a project deleted in the meantime.
  auto done = holder.state();
  done.isLoading = false;
  if (failure) {
    done.error = core::services::publicErrorMessage(failure);
    done.failure = failure;
  } else {
    store(done, page);
  }
  holder.setState(done);
}

// In a build of a new session: reads what the pages asked for before, in a later turn (a build
// publishes only its own state).
void readAgainWhenAsked(core::state::BuildToken alive, bool asked, std::function<void()> read) {
  if (asked) {
    // Should another build come before this turn, the token is no longer current and the read is
    // dropped; that build schedules its own.
    core::async::singleShot(core::async::Duration(0), [alive, read = std::move(read)] {
      if (alive.isCurrent()) read();
    }).detach();
  }
}

}  // namespace

// The list starts empty while asked_ outlives the build, so projects loaded in one session are
// read again in the next without the page asking. Signed out, nothing is read and asked_ stays
// set.
ProjectListState ProjectListNotifier::build() {
  // A load of the session before writes nothing.
  ++loadNumber_;
  readAgainWhenAsked(token(), signedIn() && asked_, [this] { (void)load(); });
  return {};
}

ChapterListState ChapterListNotifier::build() {
  ++loadNumber_;
  // load takes the id by value, so it assigns projectId_ from a copy and not from the member
  // itself.
  readAgainWhenAsked(token(), signedIn() && projectId_.has_value(), [this] { (void)load(*projectId_); });
  return {};
}

LineListState LineListNotifier::build() {
  ++loadNumber_;
  // An empty chapterId_ stands for no chapter asked for yet, the part that an unset projectId_
  // plays for the chapters.
  readAgainWhenAsked(token(), signedIn() && !chapterId_.isEmpty(), [this] { (void)reload(); });
  return {};
}

QCoro::Task<void> ProjectListNotifier::load() {
  // Set before the sign-in check, so that a request made while signed out is still remembered by
  // the next build.
  asked_ = true;
  if (!signedIn()) co_return;
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::function<QCoro::Task<ProjectPage>()> fetch = [gateway] { return gateway->listProjects(); };
  std::function<void(ProjectListState&, const ProjectPage&)> store = [](ProjectListState& state, const ProjectPage& page) {
    state.projects = page.projects;
    state.total = page.total;
  };
  const int number = ++loadNumber_;
  co_await loadList<ProjectPage>(*this, token(), number, loadNumber_, std::move(fetch), std::move(store));
}

// Answers nothing on success, else the message to show. The same message goes into the state, with
// the list left as it was.
QCoro::Task<std::optional<QString>> ProjectListNotifier::deleteProject(QString projectId) {
  auto alive = token();
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::optional<QString> problem;
  std::exception_ptr failure;
  try {
    // Two ways to fail: an answer of false gives a message but no exception, so failure stays
    // null; a throw gives both.
    if (!co_await gateway->deleteProject(projectId)) {
      problem = core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral("novel.delete_refused"),
                               QStringLiteral("本地处理服务没有删除这个项目，项目仍保留。请稍后重试"));
    }
  } catch (...) {
    failure = std::current_exception();
    problem = core::services::publicErrorMessage(failure);
  }
  // Only the token is checked, not loadNumber_: a load started meanwhile must not swallow the
  // outcome of the deletion. The caller gets its answer even when the state can no longer be
  // written.
  if (!alive.isAlive()) co_return problem;
  auto next = state();
  if (problem) {
    vpStateLog().w(QStringLiteral("deleteProject 未完成: ") + projectId);
    next.error = problem;
    next.failure = failure;
  } else {
    const auto before = next.projects.size();
    next.projects.removeIf([&](const VoiceProductionProject& p) { return p.id == projectId; });
    // Lowered only if the project was still listed. With a total of 5 it becomes 4; if a load
    // finished during the wait and already left the project out, its total stands and is not
    // reduced twice.
    if (next.projects.size() != before) next.total = std::max(0, next.total - 1);
    next.error.reset();
    next.failure = nullptr;
  }
  setState(next);
  co_return problem;
}

QCoro::Task<void> ChapterListNotifier::load(QString projectId) {
  // Remembered even when signed out, for the next build to load. The chapters already in the state
  // stay there until the new answer replaces them.
  projectId_ = projectId;
  if (!signedIn()) co_return;
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::function<QCoro::Task<ChapterPage>()> fetch = [gateway, projectId] { return gateway->listChapters(projectId); };
  std::function<void(ChapterListState&, const ChapterPage&)> store = [](ChapterListState& state, const ChapterPage& page) {
    state.chapters = page.chapters;
  };
  const int number = ++loadNumber_;
  co_await loadList<ChapterPage>(*this, token(), number, loadNumber_, std::move(fetch), std::move(store));
}

QCoro::Task<void> LineListNotifier::load(QString chapterId) {
  chapterId_ = chapterId;
  if (!signedIn()) co_return;
  auto* gateway = ref().read(voiceProductionGatewayProvider);
  std::function<QCoro::Task<LinePage>()> fetch = [gateway, chapterId] { return gateway->getChapterLines(chapterId); };
  // Taken before the fetch starts and stored with its lines, so that the state tells when the read
  // began, not when it ended. A failed load leaves the earlier ticket beside the earlier lines.
  const core::state::RecordTicket ticket = core::state::nextRecordTicket();
  std::function<void(LineListState&, const LinePage&)> store = [ticket](LineListState& state, const LinePage& page) {
    state.lines = page.lines;
    // Never below the lines at hand: a page of 12 lines with a total of 0 gives 12, with a total
    // of 40 it gives 40.
    state.total = std::max<int>(page.total, static_cast<int>(page.lines.size()));
    state.ticket = ticket;
  };
  const int number = ++loadNumber_;
  co_await loadList<LinePage>(*this, token(), number, loadNumber_, std::move(fetch), std::move(store));
}

// Repeats the last chapter asked for; before the first load there is none and nothing happens.
QCoro::Task<void> LineListNotifier::reload() {
  if (chapterId_.isEmpty()) co_return;
  co_await load(chapterId_);
}

const core::state::Provider<bool> ttsWorkerRunningProvider(
    [](core::state::Ref& ref) { return ref.watch(core::connection::ttsChannelProvider) != nullptr; },
    {.name = "ttsWorkerRunningProvider"});

// The two watched values are discarded on purpose: watching them is what makes the capabilities be
// asked for again when the worker comes or goes or the connection changes.
const core::state::FutureProvider<TTSCapabilities> ttsCapabilitiesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<TTSCapabilities> {
      (void)ref.watch(ttsWorkerRunningProvider);
      (void)ref.watch(core::connection::isConnectedProvider);
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      try {
        // Awaited inside the try, since a failure of the call surfaces at the co_await and has to
        // reach the catch below.
        co_return co_await gateway->getTTSCapabilities();
      } catch (...) {
        // Shown as "TTS 不可用": the failure is told, nothing is stored from it.
        co_return TTSCapabilities{};
      }
    },
    {.name = "ttsCapabilitiesProvider", .sessionScoped = true});

// Follows the same pattern as the capabilities. An empty list can mean that there are no models or
// that the call failed; watchers cannot tell which from the value.
const core::state::FutureProvider<QList<TTSModelInfo>> ttsModelsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<TTSModelInfo>> {
      (void)ref.watch(ttsWorkerRunningProvider);
      (void)ref.watch(core::connection::isConnectedProvider);
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      try {
        co_return co_await gateway->getTTSModels();
      } catch (...) {
        // Shown as "暂无可用合成模型，请确认 TTS 插件已启动": told, nothing is stored from it.
        co_return QList<TTSModelInfo>{};
      }
    },
    {.name = "ttsModelsProvider", .sessionScoped = true});

}  // namespace features::voice_production

namespace features::voice_production {

const core::state::NotifierProvider<ProjectListNotifier> projectListProvider(
    {.name = "voiceProjectListProvider", .sessionScoped = true});

const core::state::NotifierProvider<ChapterListNotifier> chapterListProvider(
    {.name = "chapterListProvider", .sessionScoped = true});

const core::state::NotifierProvider<LineListNotifier> lineListProvider(
    {.name = "lineListProvider", .sessionScoped = true});

// One list per project id. Unlike the two TTS providers above, a failure is not caught here, so it
// reaches the watchers as an error instead of passing for a project without roles.
const core::state::Family<core::state::FutureProvider<QList<RoleInfo>>, QString> roleListProvider(
    [](core::state::Ref& ref, const QString& projectId) -> QCoro::Task<QList<RoleInfo>> {
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      co_return co_await gateway->listRoles(projectId);
    },
    {.name = "roleListProvider", .sessionScoped = true});

const core::state::StateProvider<std::optional<QString>> selectedProjectIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); },
    {.name = "selectedProjectIdProvider", .sessionScoped = true});

const core::state::StateProvider<std::optional<QString>> selectedChapterIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); },
    {.name = "selectedChapterIdProvider", .sessionScoped = true});

// Filled by position, so the order here must follow the fields of VoiceProjectSettings.
VoiceProjectSettings settingsOf(const VoiceProductionProject& project) {
  return VoiceProjectSettings{project.outputDir, project.defaultTtsConfig};
}

// Also by position: speed, volume and pitch are all numbers, so swapping two of them would still
// compile and mix up the voice.
LineVoice lineVoiceOf(const DialogueLine& line) {
  return LineVoice{line.ttsVoiceId, line.ttsLanguageCode, line.ttsSpeed, line.ttsVolume, line.ttsPitch};
}

namespace {

// A free coroutine that takes the gateway and the id by value: its frame holds what it needs, and
// it does not touch the store after it suspends.
QCoro::Task<VoiceProjectSettings> readProjectSettings(VoiceProductionGateway* gateway, QString projectId) {
  co_return settingsOf(co_await gateway->getProject(std::move(projectId)));
}

QCoro::Task<VoiceProjectSettings> writeProjectSettings(VoiceProductionGateway* gateway, QString projectId,
                                                       VoiceProjectSettings settings, std::optional<TTSConfig> config) {
  // projectId is copied here and moved only in the last call, because the read-back still needs
  // it.
  const auto answered = co_await gateway->updateProject(projectId, settings.outputDir, std::move(config));
  // An answer without an id carries no project to take settings from, so the project is read again
  // rather than blank settings being returned as the stored ones.
  if (!answered.id.isEmpty()) co_return settingsOf(answered);
  co_return settingsOf(co_await gateway->getProject(std::move(projectId)));
}

// The key is the chapter id, then the line id. The whole chapter is fetched and searched for the
// line.
QCoro::Task<LineVoice> readLineVoice(VoiceProductionGateway* gateway, LineVoiceKey key) {
  const auto page = co_await gateway->getChapterLines(key.first);
  for (const DialogueLine& line : page.lines) {
    if (line.id == key.second) co_return lineVoiceOf(line);
  }
  // Thrown so that a missing line counts as a failed read and not as a line with a default voice.
  throw std::runtime_error("the line is not in its chapter");
}

QCoro::Task<LineVoice> writeLineVoice(VoiceProductionGateway* gateway, QString lineId, LineVoice voice) {
  // Every value present: the override is replaced whole, a neutral one cleared.
  LineChanges changes;
  changes.ttsVoiceId = voice.voiceId;
  changes.ttsLanguageCode = voice.languageCode;
  changes.ttsSpeed = voice.speed;
  changes.ttsVolume = voice.volume;
  changes.ttsPitch = voice.pitch;
  // The voice returned is the one in the gateway's answer, not the one sent, which lets holds
  // notice a value that was not kept.
  co_return lineVoiceOf(co_await gateway->updateLine(std::move(lineId), std::move(changes)));
}

}  // namespace

QCoro::Task<VoiceProjectSettings> VoiceProjectSettingsStore::readRecord() {
  return readProjectSettings(ref().read(voiceProductionGatewayProvider), projectId_);
}

QCoro::Task<VoiceProjectSettings> VoiceProjectSettingsStore::writeRecord(VoiceProjectSettings settings) {
  const auto& base = record().stored;
  std::optional<TTSConfig> config;
  // The config goes along only if it differs from the stored one or nothing is stored yet.
  // Changing just outputDir leaves it unset, so the write does not restate a config the user never
  // touched.
  if (!base || base->defaultTtsConfig != settings.defaultTtsConfig) config = settings.defaultTtsConfig;
  return writeProjectSettings(ref().read(voiceProductionGatewayProvider), projectId_, std::move(settings), std::move(config));
}

namespace {

// A double that has been through a float seldom comes back equal: 1.1 returns as about 1.10000002.
// Narrowing both sides makes them match, where a plain comparison would report a kept value as
// refused.
bool sameOnTheWire(double a, double b) { return static_cast<float>(a) == static_cast<float>(b); }

}  // namespace

// Names every field it compares, so a field added to the settings or the config has to be added
// here too, or its loss would go unnoticed.
bool VoiceProjectSettingsStore::holds(const VoiceProjectSettings& asked, const VoiceProjectSettings& answer) const {
  const auto& a = asked.defaultTtsConfig;
  const auto& b = answer.defaultTtsConfig;
  return asked.outputDir == answer.outputDir && a.voiceId == b.voiceId && a.languageCode == b.languageCode &&
         a.format == b.format && a.sampleRateHz == b.sampleRateHz && sameOnTheWire(a.speed, b.speed) &&
         sameOnTheWire(a.volume, b.volume) && sameOnTheWire(a.pitch, b.pitch) &&
         sameOnTheWire(a.emotionIntensity, b.emotionIntensity);
}

// Covers the same five values that lineVoiceOf takes from a line; the two have to change together.
bool LineVoiceStore::holds(const LineVoice& asked, const LineVoice& answer) const {
  return asked.voiceId == answer.voiceId && asked.languageCode == answer.languageCode &&
         sameOnTheWire(asked.speed, answer.speed) && sameOnTheWire(asked.volume, answer.volume) &&
         sameOnTheWire(asked.pitch, answer.pitch);
}

QCoro::Task<LineVoice> LineVoiceStore::readRecord() {
  return readLineVoice(ref().read(voiceProductionGatewayProvider), key_);
}

// Writing needs the line id alone; the chapter half of the key serves the read.
QCoro::Task<LineVoice> LineVoiceStore::writeRecord(LineVoice voice) {
  return writeLineVoice(ref().read(voiceProductionGatewayProvider), key_.second, std::move(voice));
}

const core::state::Family<core::state::NotifierProvider<VoiceProjectSettingsStore>, QString> voiceProjectSettingsProvider(
    {.name = "voiceProjectSettingsProvider"});

const core::state::Family<core::state::NotifierProvider<LineVoiceStore>, LineVoiceKey> lineVoiceProvider(
    {.name = "lineVoiceProvider"});

// Both providers are watched before the early return, so the dependencies are the same with or
// without a selection. The project is fetched by its id and not looked up in the project list, so
// it does not depend on that list being loaded.
const core::state::FutureProvider<std::optional<VoiceProductionProject>> selectedProjectProvider(
    [](core::state::Ref& ref) -> QCoro::Task<std::optional<VoiceProductionProject>> {
      const auto id = ref.watch(selectedProjectIdProvider);
      auto* gateway = ref.watch(voiceProductionGatewayProvider);
      if (!id) co_return std::nullopt;
      co_return co_await gateway->getProject(*id);
    },
    {.name = "selectedProjectProvider", .sessionScoped = true});

// Not marked sessionScoped, unlike the project and chapter selections above.
const core::state::StateProvider<QString> selectedTTSModelIdProvider([](core::state::Ref&) { return QString(); },
                                                                     {.name = "selectedTTSModelIdProvider"});

}  // namespace features::voice_production

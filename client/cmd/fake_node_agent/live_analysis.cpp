/*
 * Plays an analysis worker and its dictionary facade in memory: requests arrive as serialized
 * protobuf, read or change one shared state, and leave as serialized replies. unary() chooses by
 * path prefix between the worker's methods and the dictionaries' answer(); uploads and streams
 * come in through their own methods. Each half takes its starting state from the options of the
 * first request that reaches it, so startWith() has to run before that half is used. One mutex in
 * State guards both halves. The metrics stream shares that state and runs as a chain of timer
 * calls.
 */
#include "live_analysis.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <string>
#include <vector>

#include "proto_json.h"
#include "vantrel/client/plugins/analysis/analysis_config.pb.h"
#include "vantrel/client/plugins/analysis/analysis_instance.pb.h"
#include "vantrel/client/plugins/analysis/analysis_metrics.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace fake_node_agent {

namespace {

namespace ana = vantrel::client::plugins::analysis;

// unary() cuts this prefix off and compares the rest as "Service/Method"; a path without it is
// compared whole, leading slash included, and matches no worker method.
constexpr const char* kAnalysisPrefix = "/vantrel.client.plugins.analysis.";
constexpr const char* kDictionaryPrefix = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/";
constexpr const char* kImportDictionaryPath = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ImportDictionary";
constexpr const char* kExportDictionaryPath = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ExportDictionary";

// Wall-clock time in whole seconds since the epoch, the unit of the stamps set below; two changes
// within one second get the same stamp.
long long analysisNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace anadict = vantrel::facade::analysis;

// The custom dictionaries with their entries and the stopwords of each language, as the client
// leaves them.
struct AnalysisDictionaries {
  // Set by the first startWith() call, with seeds or without; the options of later requests no
  // longer seed anything here.
  bool started = false;
  std::vector<anadict::DictionaryInfo> dictionaries;
  // Keyed by dictionary id and kept apart from the DictionaryInfo, so deleting a dictionary has to
  // clear both.
  std::map<std::string, std::vector<anadict::DictionaryEntry>> entries;
  std::map<std::string, std::vector<std::string>> stopwords;
  std::vector<anadict::SynonymGroup> synonymGroups;
  struct Asset {
    vantrel::client::node_agent::sync::AnalysisAssetManifest manifest;
    std::string content;
    anadict::FacadeAnalysisAssetContentPayload payload;
  };
  std::vector<Asset> assets;
  // One counter for new dictionaries and new synonym groups: dict-new-1 may be followed by
  // syn-new-2. It is never lowered, so a delete does not free a number for reuse.
  int created = 0;

  // The first request whose rule carries seeds starts the state; one without (a write's rule)
  // starts it empty only when nothing seeded it before.
  void startWith(const nlohmann::json& options) {
    if (started) {
      return;
    }
    started = true;
    for (const auto& info : options.value("dictionaries", nlohmann::json::array())) {
      dictionaries.push_back(messageFromJson<anadict::DictionaryInfo>(info));
    }
    // Held first: items() of a temporary would outlive it.
    const auto seededEntries = options.value("entries", nlohmann::json::object());
    for (const auto& [id, list] : seededEntries.items()) {
      for (const auto& entry : list) {
        entries[id].push_back(messageFromJson<anadict::DictionaryEntry>(entry));
      }
    }
    const auto seededStopwords = options.value("stopwords", nlohmann::json::object());
    for (const auto& [language, words] : seededStopwords.items()) {
      for (const auto& word : words) {
        stopwords[language].push_back(word.get<std::string>());
      }
    }
    for (const auto& group : options.value("synonymGroups", nlohmann::json::array())) {
      synonymGroups.push_back(messageFromJson<anadict::SynonymGroup>(group));
    }
    // Each part of an asset may be missing from the seed: manifest and payload then start from {}
    // and the text is empty.
    for (const auto& asset : options.value("assets", nlohmann::json::array())) {
      assets.push_back({messageFromJson<vantrel::client::node_agent::sync::AnalysisAssetManifest>(
                            asset.value("manifest", nlohmann::json::object())),
                        asset.value("content", std::string()),
                        messageFromJson<anadict::FacadeAnalysisAssetContentPayload>(
                            asset.value("payload", nlohmann::json::object()))});
    }
  }

  // A template because the get, upsert and delete requests are different types with the same three
  // key fields. The space id is not compared, so it does not tell two assets apart.
  template <class Request>
  std::vector<Asset>::iterator findAsset(const Request& in) {
    return std::find_if(assets.begin(), assets.end(), [&](const Asset& a) {
      const auto& key = a.manifest.key();
      return key.type() == in.type() && key.language() == in.language() && key.asset_id() == in.asset_id();
    });
  }

  // A digest-like text that changes with the content (the client only shows and sends it back).
  static std::string contentDigest(const std::string& content) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    // Each round hashes the content with the round number appended and gives up to 16 hex digits,
    // lowest four bits first, so four rounds fill the 64 characters. std::hash may differ between
    // standard libraries, so the text should not be compared across builds.
    for (std::size_t round = 0; out.size() < 64; ++round) {
      auto h = std::hash<std::string>{}(content + std::to_string(round));
      for (int i = 0; i < 16 && out.size() < 64; ++i, h >>= 4) {
        out.push_back(kHex[h & 0xF]);
      }
    }
    return out;
  }

  // Null when the id is unknown. The pointer goes into the vector, so it holds only until the next
  // insert or erase there.
  anadict::DictionaryInfo* find(const std::string& id) {
    const auto it = std::find_if(dictionaries.begin(), dictionaries.end(),
                                 [&](const anadict::DictionaryInfo& d) { return d.id() == id; });
    return it == dictionaries.end() ? nullptr : &*it;
  }

  // The count a listing shows follows the entries held, once there are any.
  anadict::DictionaryInfo listed(const anadict::DictionaryInfo& info) const {
    // Works on a copy, so the stored info keeps its seeded count: with 120 seeded and 3 entries
    // held the listing shows 3, and with no list under its id it still shows 120.
    anadict::DictionaryInfo out = info;
    if (const auto it = entries.find(info.id()); it != entries.end()) {
      out.set_entry_count(static_cast<int>(it->second.size()));
    }
    return out;
  }

  // An upload of dictionary lines: the meta first, then the text in blocks.
  grpc::Status importUpload(const std::vector<std::string>& messages, std::string* out) {
    anadict::ImportDictionaryMeta meta;
    // The text is joined before it is split, because a line may begin in one block and end in the
    // next.
    std::string text;
    for (const auto& message : messages) {
      anadict::ImportDictionaryRequest in;
      in.ParseFromString(message);
      if (in.has_meta()) {
        meta = in.meta();
      } else {
        text += in.content_chunk();
      }
    }
    // An empty id asks for a new dictionary; an id that is given must exist, or the upload is
    // refused before any entry is added.
    auto* target = meta.dictionary_id().empty() ? nullptr : find(meta.dictionary_id());
    if (!meta.dictionary_id().empty() && target == nullptr) {
      return unknownDictionary(meta.dictionary_id());
    }
    if (target == nullptr) {
      anadict::DictionaryInfo info;
      info.set_id("dict-new-" + std::to_string(++created));
      // Without a dot rfind gives npos and the whole file name is kept. The name is the one in the
      // meta, else the stem ("terms.txt" gives "terms"), else the new id (".txt" has an empty
      // stem).
      const std::string stem = meta.file_name().substr(0, meta.file_name().rfind('.'));
      info.set_name(!meta.name().empty() ? meta.name() : (!stem.empty() ? stem : info.id()));
      info.set_language(meta.language());
      info.set_kind("custom");
      info.set_enabled(true);
      info.set_created_at(analysisNow());
      dictionaries.push_back(info);
      // Taken after push_back, which may move the elements; nothing is inserted into dictionaries
      // below, so the pointer stays good.
      target = &dictionaries.back();
    }
    target->set_updated_at(analysisNow());
    auto& held = entries[target->id()];
    // Starts with the words already held and grows with each new one, so a word is added once
    // whether it repeats the dictionary or the upload itself. The entry held first keeps its pos
    // and weight.
    std::unordered_set<std::string> words;
    for (const auto& entry : held) {
      words.insert(entry.word());
    }
    int added = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      // A last line without a newline runs to the end of the text; at then becomes size + 1 and
      // ends the loop.
      end = end == std::string::npos ? text.size() : end;
      std::istringstream line(text.substr(at, end - at));
      at = end + 1;
      std::string word;
      // A blank line fails the read, and a leading # marks a comment. The insert is tested last,
      // so that neither gets into the set.
      if (!(line >> word) || word[0] == '#' || !words.insert(word).second) {
        continue;
      }
      anadict::DictionaryEntry entry;
      entry.set_word(word);
      std::string pos;
      double weight = 1.0;
      // A line may stop after the word or the pos: "term" and "term n" get weight 1.0, "term n
      // 2.5" gets 2.5.
      if (line >> pos) {
        entry.set_pos(pos);
        line >> weight;
      }
      entry.set_weight(weight);
      entry.set_created_at(analysisNow());
      held.push_back(std::move(entry));
      ++added;
    }
    anadict::ImportDictionaryResponse response;
    // Counts the entries added, not the lines read.
    response.set_imported_count(added);
    return reply(response, out);
  }

  template <class Response>
  static grpc::Status reply(const Response& response, std::string* out) {
    response.SerializeToString(out);
    return grpc::Status::OK;
  }

  static grpc::Status unknownDictionary(const std::string& id) {
    return {grpc::NOT_FOUND, "fake node agent: no dictionary " + id};
  }

  // Nothing when the facade has no such method here; the caller then answers UNIMPLEMENTED.
  std::optional<grpc::Status> answer(const std::string& method, const std::string& request, std::string* out) {
    if (method == "ListDictionaries") {
      anadict::ListDictionariesRequest in;
      in.ParseFromString(request);
      anadict::ListDictionariesResponse response;
      for (const auto& info : dictionaries) {
        if ((!in.language().empty() && info.language() != in.language()) || (in.enabled_only() && !info.enabled())) {
          continue;
        }
        *response.add_dictionaries() = listed(info);
      }
      return reply(response, out);
    }
    if (method == "UpsertDictionary") {
      anadict::UpsertDictionaryRequest in;
      in.ParseFromString(request);
      // Name and language together identify the dictionary here, so the same name in another
      // language makes a new one.
      auto existing = std::find_if(dictionaries.begin(), dictionaries.end(), [&](const anadict::DictionaryInfo& d) {
        return d.name() == in.name() && d.language() == in.language();
      });
      if (existing == dictionaries.end()) {
        anadict::DictionaryInfo info;
        info.set_id("dict-new-" + std::to_string(++created));
        info.set_name(in.name());
        info.set_language(in.language());
        info.set_kind("custom");
        info.set_enabled(true);
        info.set_created_at(analysisNow());
        dictionaries.push_back(info);
        // Taken again because push_back may have moved the vector and ended the old iterator.
        existing = dictionaries.end() - 1;
      }
      existing->set_description(in.description());
      existing->set_updated_at(analysisNow());
      auto& held = entries[existing->id()];
      for (const auto& entry : in.entries()) {
        held.push_back(entry);
      }
      // listed() is called after the entries are stored, so the count in the reply includes them.
      anadict::UpsertDictionaryResponse response;
      *response.mutable_dictionary() = listed(*existing);
      return reply(response, out);
    }
    if (method == "DeleteDictionary") {
      anadict::DeleteDictionaryRequest in;
      in.ParseFromString(request);
      // An unknown id removes nothing and still answers success, so a repeated delete gets the
      // same reply.
      dictionaries.erase(std::remove_if(dictionaries.begin(), dictionaries.end(),
                                        [&](const anadict::DictionaryInfo& d) { return d.id() == in.dictionary_id(); }),
                         dictionaries.end());
      entries.erase(in.dictionary_id());
      anadict::DeleteDictionaryResponse response;
      response.set_success(true);
      return reply(response, out);
    }
    if (method == "UpdateDictionaryEnabled") {
      anadict::UpdateDictionaryEnabledRequest in;
      in.ParseFromString(request);
      auto* info = find(in.dictionary_id());
      if (info == nullptr) {
        return unknownDictionary(in.dictionary_id());
      }
      info->set_enabled(in.enabled());
      anadict::UpdateDictionaryEnabledResponse response;
      response.set_success(true);
      return reply(response, out);
    }
    if (method == "QueryEntries") {
      anadict::QueryEntriesRequest in;
      in.ParseFromString(request);
      // Matches are gathered first, since total_count and has_more need their full number and not
      // just the page.
      std::vector<anadict::DictionaryEntry> matching;
      for (const auto& entry : entries[in.dictionary_id()]) {
        if (in.keyword().empty() || entry.word().find(in.keyword()) != std::string::npos) {
          matching.push_back(entry);
        }
      }
      anadict::QueryEntriesResponse response;
      // A negative offset counts as 0, and a limit of 0 or less means all matches. With 5 matches,
      // offset 2 and limit 2, the page holds indexes 2 and 3, and has_more is true because 4 < 5.
      const auto offset = static_cast<std::size_t>(std::max(0, in.offset()));
      const auto limit = in.limit() > 0 ? static_cast<std::size_t>(in.limit()) : matching.size();
      for (std::size_t i = offset; i < matching.size() && i < offset + limit; ++i) {
        *response.add_entries() = matching[i];
      }
      response.set_total_count(static_cast<int>(matching.size()));
      response.set_has_more(offset + limit < matching.size());
      return reply(response, out);
    }
    if (method == "AddDictionaryEntries") {
      anadict::AddDictionaryEntriesRequest in;
      in.ParseFromString(request);
      if (find(in.dictionary_id()) == nullptr) {
        return unknownDictionary(in.dictionary_id());
      }
      auto& held = entries[in.dictionary_id()];
      anadict::AddDictionaryEntriesResponse response;
      // Copied so that created_at can be set on it. The held list is searched anew each time, so a
      // word given twice in one request is added once and then counts as skipped or updated.
      for (auto entry : in.entries()) {
        const auto same = std::find_if(held.begin(), held.end(), [&](const anadict::DictionaryEntry& e) { return e.word() == entry.word(); });
        if (same == held.end()) {
          entry.set_created_at(analysisNow());
          held.push_back(entry);
          response.set_added_count(response.added_count() + 1);
        } else if (in.skip_existing()) {
          response.set_skipped_count(response.skipped_count() + 1);
        } else {
          // The entry is changed in place and keeps its created_at.
          same->set_pos(entry.pos());
          same->set_weight(entry.weight());
          same->set_updated_at(analysisNow());
          response.set_updated_count(response.updated_count() + 1);
        }
      }
      return reply(response, out);
    }
    if (method == "RemoveDictionaryEntries") {
      anadict::RemoveDictionaryEntriesRequest in;
      in.ParseFromString(request);
      auto& held = entries[in.dictionary_id()];
      // The reply counts the drop in size, so requested words that were not held do not count.
      const auto before = held.size();
      held.erase(std::remove_if(held.begin(), held.end(),
                                [&](const anadict::DictionaryEntry& e) {
                                  return std::find(in.words().begin(), in.words().end(), e.word()) != in.words().end();
                                }),
                 held.end());
      anadict::RemoveDictionaryEntriesResponse response;
      response.set_removed_count(static_cast<int>(before - held.size()));
      return reply(response, out);
    }
    if (method == "UpdateDictionaryEntry") {
      anadict::UpdateDictionaryEntryRequest in;
      in.ParseFromString(request);
      anadict::UpdateDictionaryEntryResponse response;
      // Without a match success stays at its default of false, while the call itself still answers
      // OK.
      for (auto& entry : entries[in.dictionary_id()]) {
        if (entry.word() == in.entry().word()) {
          entry.set_pos(in.entry().pos());
          entry.set_weight(in.entry().weight());
          entry.set_updated_at(analysisNow());
          response.set_success(true);
        }
      }
      return reply(response, out);
    }
    if (method == "GetStopwords") {
      anadict::GetStopwordsRequest in;
      in.ParseFromString(request);
      anadict::GetStopwordsResponse response;
      // Indexing a language not seen before creates an empty list, so the reply has no words
      // instead of an error.
      for (const auto& word : stopwords[in.language()]) {
        response.add_words(word);
      }
      return reply(response, out);
    }
    if (method == "AddStopwords") {
      anadict::AddStopwordsRequest in;
      in.ParseFromString(request);
      auto& held = stopwords[in.language()];
      anadict::AddStopwordsResponse response;
      for (const auto& word : in.words()) {
        // Empty words and words already held are passed over and not counted; a word repeated in
        // the request is found here on its second turn.
        if (!word.empty() && std::find(held.begin(), held.end(), word) == held.end()) {
          held.push_back(word);
          response.set_added_count(response.added_count() + 1);
        }
      }
      return reply(response, out);
    }
    if (method == "RemoveStopwords") {
      anadict::RemoveStopwordsRequest in;
      in.ParseFromString(request);
      auto& held = stopwords[in.language()];
      const auto before = held.size();
      held.erase(std::remove_if(held.begin(), held.end(),
                                [&](const std::string& w) {
                                  return std::find(in.words().begin(), in.words().end(), w) != in.words().end();
                                }),
                 held.end());
      anadict::RemoveStopwordsResponse response;
      response.set_removed_count(static_cast<int>(before - held.size()));
      return reply(response, out);
    }
    if (method == "ListAnalysisAssets") {
      anadict::ListFacadeAnalysisAssetsRequest in;
      in.ParseFromString(request);
      anadict::ListFacadeAnalysisAssetsResponse response;
      for (const auto& asset : assets) {
        const auto& key = asset.manifest.key();
        // No types in the request means no filter on type, as an empty language means none on
        // language.
        const bool typed = in.types().empty() ||
                           std::find(in.types().begin(), in.types().end(), key.type()) != in.types().end();
        if (typed && (in.language().empty() || key.language() == in.language())) {
          *response.add_assets() = asset.manifest;
        }
      }
      return reply(response, out);
    }
    if (method == "GetAnalysisAssetContent") {
      anadict::GetFacadeAnalysisAssetContentRequest in;
      in.ParseFromString(request);
      const auto asset = findAsset(in);
      if (asset == assets.end()) {
        return grpc::Status(grpc::NOT_FOUND, "fake node agent: no analysis asset " + in.asset_id());
      }
      anadict::GetFacadeAnalysisAssetContentResponse response;
      *response.mutable_asset() = asset->manifest;
      response.set_content(asset->content);
      *response.mutable_payload() = asset->payload;
      return reply(response, out);
    }
    if (method == "UpsertAnalysisAsset") {
      anadict::UpsertFacadeAnalysisAssetRequest in;
      in.ParseFromString(request);
      auto asset = findAsset(in);
      if (asset == assets.end()) {
        assets.push_back({});
        asset = assets.end() - 1;
        // The key has to be filled here because findAsset() compares it; without it the next
        // upsert of this asset would add another one.
        auto* key = asset->manifest.mutable_key();
        key->set_space_id(in.space_id());
        key->set_type(in.type());
        key->set_language(in.language());
        key->set_asset_id(in.asset_id());
        key->set_worker_type(vantrel::client::common::WORKER_TYPE_ANALYSIS);
      }
      asset->content = in.content();
      asset->payload = in.payload();
      auto& manifest = asset->manifest;
      manifest.set_format(in.format());
      manifest.set_display_name(in.display_name());
      manifest.set_file_name(in.file_name());
      // Size and digest follow the text or, when it is empty, the serialized payload, so an asset
      // with only a payload also gets a new digest when that changes.
      const std::string stored = in.content().empty() ? in.payload().SerializeAsString() : in.content();
      manifest.set_size_bytes(static_cast<long long>(stored.size()));
      manifest.set_sha256(contentDigest(stored));
      long long lines = 0;
      // Counts the non-empty lines: "a\n\nb\n" has 2. For a last line without a newline find()
      // gives npos, which min() turns into the size of the text. An asset without text counts as
      // one entry.
      for (std::size_t at = 0; at < in.content().size();) {
        const auto end = std::min(in.content().find('\n', at), in.content().size());
        lines += end > at ? 1 : 0;
        at = end + 1;
      }
      manifest.set_entry_count(in.content().empty() ? 1 : lines);
      manifest.set_updated_at(analysisNow());
      // A new asset starts from the default 0, so its first version is 1; a seeded one goes on
      // from its seed.
      manifest.set_version(manifest.version() + 1);
      anadict::UpsertFacadeAnalysisAssetResponse response;
      *response.mutable_asset() = manifest;
      return reply(response, out);
    }
    if (method == "DeleteAnalysisAsset") {
      anadict::DeleteFacadeAnalysisAssetRequest in;
      in.ParseFromString(request);
      const auto asset = findAsset(in);
      // A missing asset is no error: the reply says success either way.
      if (asset != assets.end()) {
        assets.erase(asset);
      }
      anadict::DeleteFacadeAnalysisAssetResponse response;
      response.set_success(true);
      return reply(response, out);
    }
    if (method == "ListSynonymGroups") {
      anadict::ListSynonymGroupsRequest in;
      in.ParseFromString(request);
      anadict::ListSynonymGroupsResponse response;
      for (const auto& group : synonymGroups) {
        if (in.language().empty() || group.language() == in.language()) {
          *response.add_groups() = group;
        }
      }
      return reply(response, out);
    }
    if (method == "UpsertSynonymGroup") {
      anadict::UpsertSynonymGroupRequest in;
      in.ParseFromString(request);
      // An empty group id matches nothing and asks for a new group; a given id that is not held is
      // refused, not created.
      auto existing = std::find_if(synonymGroups.begin(), synonymGroups.end(),
                                   [&](const anadict::SynonymGroup& g) { return !in.group_id().empty() && g.id() == in.group_id(); });
      if (existing == synonymGroups.end()) {
        if (!in.group_id().empty()) {
          return grpc::Status(grpc::NOT_FOUND, "fake node agent: no synonym group " + in.group_id());
        }
        anadict::SynonymGroup group;
        group.set_id("syn-new-" + std::to_string(++created));
        group.set_language(in.language());
        group.set_created_at(analysisNow());
        synonymGroups.push_back(group);
        existing = synonymGroups.end() - 1;
      }
      // What an update leaves empty stays as it was.
      if (!in.main_word().empty()) {
        existing->set_main_word(in.main_word());
      }
      if (in.synonyms_size() > 0) {
        *existing->mutable_synonyms() = in.synonyms();
      }
      existing->set_updated_at(analysisNow());
      anadict::UpsertSynonymGroupResponse response;
      *response.mutable_group() = *existing;
      return reply(response, out);
    }
    if (method == "DeleteSynonymGroup") {
      anadict::DeleteSynonymGroupRequest in;
      in.ParseFromString(request);
      synonymGroups.erase(std::remove_if(synonymGroups.begin(), synonymGroups.end(),
                                         [&](const anadict::SynonymGroup& g) { return g.id() == in.group_id(); }),
                          synonymGroups.end());
      anadict::DeleteSynonymGroupResponse response;
      response.set_success(true);
      return reply(response, out);
    }
    return std::nullopt;
  }
};

}  // namespace

// Held by shared pointer, so that a metrics tick still waiting in the timer queue keeps it alive.
// Its members, the dictionaries included, need the mutex held; startWith() and metrics() do not
// lock it themselves.
struct LiveAnalysis::State {
  std::mutex mutex;
  // Separate from the flag in dictionaries: a dictionary request does not use up the worker's
  // seeding, nor the other way round.
  bool started = false;
  ana::RuntimeConfig config;
  long long updatedAt = 0;
  std::vector<ana::SpaCyInstanceInfo> instances;
  // The seeded values, left unchanged after startWith(); metrics() adds the growth to a copy.
  ana::GetAnalysisMetricsResponse counters;
  // Snapshots made so far, by GetMetrics and by the open streams together, so a second subscriber
  // makes the numbers in both streams rise faster.
  long long ticks = 0;
  AnalysisDictionaries dictionaries;

  // The first request of the run takes the rule's options as the worker's starting state.
  // The first request whose rule carries seeds starts the state; one without (a write's rule)
  // starts it empty only when nothing seeded it before.
  void startWith(const nlohmann::json& options) {
    if (started) {
      return;
    }
    started = true;
    config = messageFromJson<ana::RuntimeConfig>(options.value("config", nlohmann::json::object()));
    updatedAt = options.value("updatedAt", 0LL);
    for (const auto& instance : options.value("instances", nlohmann::json::array())) {
      instances.push_back(messageFromJson<ana::SpaCyInstanceInfo>(instance));
    }
    counters = messageFromJson<ana::GetAnalysisMetricsResponse>(options.value("metrics", nlohmann::json::object()));
  }

  ana::GetAnalysisMetricsResponse metrics() {
    // Growth is worked out from the seed and the tick count: with 100 total requests seeded, the
    // first snapshot shows 100, the second 103 and the third 106.
    ana::GetAnalysisMetricsResponse out = counters;
    // Every snapshot a little busier, so that a live view visibly moves.
    out.set_total_requests(counters.total_requests() + ticks * 3);
    out.set_tokenize_requests(counters.tokenize_requests() + ticks * 2);
    out.set_chunk_split_requests(counters.chunk_split_requests() + ticks);
    // The remainder lifts the average by 0.0 to 0.4 and then starts over, so it moves without
    // growing for ever.
    out.set_avg_tokenize_time_ms(counters.avg_tokenize_time_ms() + static_cast<double>(ticks % 5) * 0.1);
    long long memory = 0;
    int active = 0;
    for (const auto& instance : instances) {
      memory += instance.memory_usage_bytes();
      active += instance.status() == ana::SPACY_INSTANCE_STATUS_ACTIVE ? 1 : 0;
      *out.add_instances() = instance;
    }
    // Taken from the instances held now, so a preload or unload shows in the next snapshot; each
    // held instance counts as loaded.
    out.set_total_instances(static_cast<int>(instances.size()));
    out.set_loaded_instances(static_cast<int>(instances.size()));
    out.set_active_instances(active);
    out.set_spacy_memory_bytes(memory);
    // The instances' sum plus a fixed 64 MiB, so the total is above zero even with none loaded.
    out.set_total_memory_bytes(memory + 64LL * 1024 * 1024);
    ++ticks;
    return out;
  }
};

LiveAnalysis::LiveAnalysis(TimerQueue& timers) : timers_(timers), state_(std::make_shared<State>()) {}
LiveAnalysis::~LiveAnalysis() = default;

grpc::Status LiveAnalysis::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                 std::string* reply) {
  // rfind from position 0 can match only at the start of the path, which makes it a starts-with
  // test.
  const std::string method =
      path.rfind(kAnalysisPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kAnalysisPrefix)) : path;
  // Held for the whole request, so no call sees another's change half made.
  std::lock_guard lock(state_->mutex);
  auto& s = *state_;
  // Handled before s.startWith(), so that a dictionary rule's options are not taken as the
  // worker's seeds.
  if (path.rfind(kDictionaryPrefix, 0) == 0) {
    s.dictionaries.startWith(options);
    if (auto status = s.dictionaries.answer(path.substr(std::char_traits<char>::length(kDictionaryPrefix)), request, reply)) {
      return *status;
    }
    return {grpc::UNIMPLEMENTED, "fake node agent: the analysis dictionaries have no " + path};
  }
  s.startWith(options);
  if (method == "AnalysisConfigService/GetRuntimeConfig") {
    ana::GetRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.set_updated_at(s.updatedAt);
    out.SerializeToString(reply);
  } else if (method == "AnalysisConfigService/UpdateRuntimeConfig") {
    ana::UpdateRuntimeConfigRequest in;
    in.ParseFromString(request);
    // The config is replaced, not merged: a field the request leaves out goes back to its default.
    s.config = in.config();
    s.updatedAt = analysisNow();
    ana::UpdateRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.SerializeToString(reply);
  } else if (method == "AnalysisConfigService/ResetRuntimeConfig") {
    // Uses the config in the options of this request's own rule, not the one startWith() took;
    // without one the result is a default config.
    s.config = messageFromJson<ana::RuntimeConfig>(options.value("config", nlohmann::json::object()));
    s.updatedAt = analysisNow();
    ana::ResetRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/GetInstanceStatus") {
    ana::GetInstanceStatusResponse out;
    for (const auto& instance : s.instances) {
      *out.add_instances() = instance;
    }
    out.set_loaded_count(static_cast<int>(s.instances.size()));
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/PreloadInstance") {
    ana::PreloadInstanceRequest in;
    in.ParseFromString(request);
    // Model names by language; one that is not listed gets the common pattern, so "de" becomes
    // "de_core_web_sm".
    const auto models = options.value("models", nlohmann::json::object());
    auto existing = std::find_if(s.instances.begin(), s.instances.end(),
                                 [&](const ana::SpaCyInstanceInfo& i) { return i.language() == in.language(); });
    // A language is not loaded twice: another preload returns the instance held, with its first
    // load time.
    if (existing == s.instances.end()) {
      ana::SpaCyInstanceInfo instance;
      instance.set_language(in.language());
      instance.set_model_name(models.value(in.language(), in.language() + "_core_web_sm"));
      instance.set_status(ana::SPACY_INSTANCE_STATUS_LOADED);
      instance.set_loaded_at(analysisNow());
      instance.set_memory_usage_bytes(48LL * 1024 * 1024);
      s.instances.push_back(instance);
      existing = s.instances.end() - 1;
    }
    ana::PreloadInstanceResponse out;
    *out.mutable_instance() = *existing;
    out.set_load_time_ms(850);
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/UnloadInstance") {
    ana::UnloadInstanceRequest in;
    in.ParseFromString(request);
    ana::UnloadInstanceResponse out;
    const auto existing = std::find_if(s.instances.begin(), s.instances.end(),
                                       [&](const ana::SpaCyInstanceInfo& i) { return i.language() == in.language(); });
    if (existing != s.instances.end()) {
      // Read before the erase, which ends the iterator. For a language that is not loaded, success
      // stays false and the freed bytes 0, with status OK.
      out.set_freed_memory_bytes(existing->memory_usage_bytes());
      s.instances.erase(existing);
      out.set_success(true);
    }
    out.SerializeToString(reply);
  } else if (method == "AnalysisMetricsService/GetMetrics") {
    s.metrics().SerializeToString(reply);
  } else {
    return {grpc::UNIMPLEMENTED, "fake node agent: the analysis worker has no " + path};
  }
  return grpc::Status::OK;
}

// The import needs every message, as the meta and the blocks of text come separately and the last
// one alone would lose the rest.
bool LiveAnalysis::readsWholeClientStream(const std::string& path) const { return path == kImportDictionaryPath; }

grpc::Status LiveAnalysis::clientStream(const std::string& path, const std::vector<std::string>& messages,
                                        const nlohmann::json& options, std::string* reply) {
  // No lock is taken yet: the base version calls unary(), which locks the same mutex, and a
  // std::mutex must not be locked twice by one thread.
  if (path != kImportDictionaryPath) {
    return LiveMethods::clientStream(path, messages, options, reply);
  }
  std::lock_guard lock(state_->mutex);
  state_->dictionaries.startWith(options);
  return state_->dictionaries.importUpload(messages, reply);
}

void LiveAnalysis::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                          std::shared_ptr<LiveStreamSink> sink) {
  if (path == kExportDictionaryPath) {
    // "exportBytes" bytes of dictionary lines in blocks of 256 KiB, then the end.
    const long long total = options.value("exportBytes", 0LL);
    // The text repeats this one line and does not come from the stored entries, so the export
    // needs neither the state nor its lock.
    const std::string line = "机器学习 n 2.0\n";
    long long sent = 0;
    // open() is asked before each block, so the export ends early once the client has gone.
    while (sent < total && sink->open()) {
      // For 600000 bytes the blocks are 262144, 262144 and 75712; the last one reaches total and
      // so carries done and the count.
      const long long size = std::min<long long>(262144, total - sent);
      std::string block;
      block.reserve(static_cast<std::size_t>(size));
      while (static_cast<long long>(block.size()) < size) {
        block += line;
      }
      // Whole lines usually overshoot the size; the cut makes the block match what sent counts.
      block.resize(static_cast<std::size_t>(size));
      vantrel::facade::analysis::ExportDictionaryResponse message;
      message.set_content_chunk(block);
      sent += size;
      message.set_done(sent >= total);
      message.set_exported_count(sent >= total ? static_cast<int>(total / static_cast<long long>(line.size())) : 0);
      sink->send(message.SerializeAsString());
    }
    // The loop does not run for zero bytes, so the message with done is sent here.
    if (total == 0) {
      vantrel::facade::analysis::ExportDictionaryResponse message;
      message.set_done(true);
      sink->send(message.SerializeAsString());
    }
    sink->finish(grpc::Status::OK);
    return;
  }
  if (path != std::string(kAnalysisPrefix) + "AnalysisMetricsService/SubscribeMetrics") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the analysis worker has no stream " + path));
    return;
  }
  // A copy for the ticks, which run after this method has returned.
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    state->startWith(options);
  }
  ana::GetAnalysisMetricsRequest in;
  in.ParseFromString(request);
  // An interval of 0 or less means 1000 ms, and short ones are raised to 200: 50 becomes 200,
  // while 500 stays.
  const auto interval = std::chrono::milliseconds(std::max(200, in.interval_ms() > 0 ? in.interval_ms() : 1000));
  // The function needs a handle on itself to schedule its next run. It keeps a weak one, since a
  // shared one would form a cycle and never be freed; the scheduled call holds the shared one.
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [this, state, sink, interval, weak = std::weak_ptr<std::function<void()>>(tick)] {
    // A closed sink ends the chain: nothing more is scheduled, so the function and its hold on
    // sink and state are released.
    if (!sink->open()) {
      return;
    }
    std::string bytes;
    {
      // Locked only while the snapshot is made and serialized; the send comes after, so other
      // requests do not wait for it.
      std::lock_guard lock(state->mutex);
      state->metrics().SerializeToString(&bytes);
    }
    sink->send(bytes);
    // Scheduled after the send, so the interval is a pause between snapshots and two ticks of one
    // stream do not overlap.
    if (const auto next = weak.lock()) {
      timers_.schedule(interval, [next] { (*next)(); });
    }
  };
  // The chain keeps itself alive until the client leaves.
  timers_.schedule(std::chrono::milliseconds(0), [tick] { (*tick)(); });
}

}  // namespace fake_node_agent

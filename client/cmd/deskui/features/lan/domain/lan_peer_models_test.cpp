/*
 * Pins the rules of the LAN value types with hand-built values and no gateway: address and name
 * forms, peer events, remote entries, browser navigation, network checks and compute audit texts.
 * The tables hold edge cases next to plain ones, so a changed boundary shows up as one failing
 * row. The tests share only the peer helper, and the one that changes the process time zone puts
 * it back itself.
 */
#include "features/lan/domain/lan_peer_models.h"

#include "features/lan/domain/compute_models.h"
#include "features/lan/domain/network_models.h"
#include "features/lan/domain/remote_browser_models.h"

#include <gtest/gtest.h>

#include <ctime>

namespace features::lan_sharing {
namespace {

// Online by default, so that a test of the offline event sees the flag change.
LanPeerInfo peer(const QString& id, const QString& name = {}, const QString& address = {}, bool online = true) {
  LanPeerInfo p;
  p.peerId = id;
  p.displayName = name;
  p.address = address;
  p.online = online;
  return p;
}

TEST(LanHostLabelTest, AddressForms) {
  // The rows with nothing usable as a host, ":9000", "[]:1" and the unclosed "[fe80::1", must come
  // back whole rather than empty; only blanks give the empty text.
  const struct {
    const char* address;
    const char* host;
  } cases[] = {{"10.0.0.7:9000", "10.0.0.7"}, {"[fe80::1]:9000", "fe80::1"}, {"fe80::1", "fe80::1"},
               {"nas.local", "nas.local"},   {":9000", ":9000"},           {"  ", ""},
               {"[]:1", "[]:1"},             {"[fe80::1", "[fe80::1"},     {" 192.168.1.20:7443 ", "192.168.1.20"}};
  for (const auto& c : cases) {
    EXPECT_EQ(lanHostLabel(QString::fromLatin1(c.address)), QString::fromLatin1(c.host)) << c.address;
  }
}

TEST(LanPeerInfoTest, NamesFallBackToShortId) {
  EXPECT_EQ(peer("abcdefgh").effectiveName(), "abcdefgh");
  // Twelve characters are cut to eight, while the id of exactly eight above stays as it is.
  EXPECT_EQ(peer("abcdefghijkl").effectiveName(), "abcdefgh");
  auto named = peer("abcdefghijkl", "Studio", "192.168.1.20:7443");
  EXPECT_EQ(named.displayNameWithAddress(), "Studio (192.168.1.20)");
  named.nickname = "Lab";
  EXPECT_EQ(named.displayNameWithAddress(), "Lab (192.168.1.20)");
  EXPECT_EQ(peer("p1", "Box").displayNameWithAddress(), "Box") << "no address, no brackets";
  EXPECT_EQ(peer("p1", "Box", ":9000").displayNameWithAddress(), "Box (:9000)");
}

TEST(LanPeerInfoTest, SearchMatchesEveryShownName) {
  const auto p = peer("node-abc", "studio", "192.168.1.20:7443");
  EXPECT_TRUE(p.matchesSearch("   "));
  EXPECT_TRUE(p.matchesSearch("STUD"));
  EXPECT_TRUE(p.matchesSearch("192.168.1.20"));
  EXPECT_TRUE(p.matchesSearch("studio (192"));
  EXPECT_FALSE(p.matchesSearch("other"));
}

TEST(LanPeerInfoTest, OnlyAvailableCapabilitiesCount) {
  auto p = peer("p1");
  // Raw wire numbers go through the mapping on purpose: 2 with 3 is degraded file sharing, 4 with
  // 0 falls to the default status, and 7 falls to the default type.
  p.serviceCapabilities = {{lanServiceCapabilityTypeFromWire(2), lanServiceCapabilityStatusFromWire(3)},
                           {lanServiceCapabilityTypeFromWire(4), lanServiceCapabilityStatusFromWire(0)},
                           {lanServiceCapabilityTypeFromWire(7), lanServiceCapabilityStatusFromWire(1)}};
  EXPECT_FALSE(p.hasServiceCapability(LanServiceCapabilityType::fileSharing)) << "degraded";
  EXPECT_TRUE(p.hasServiceCapability(LanServiceCapabilityType::kbSearch)) << "unspecified status reads available";
  EXPECT_TRUE(p.hasServiceCapability(LanServiceCapabilityType::channel)) << "a result-sync capability reads as channel";
  EXPECT_FALSE(peerSharingCapabilityFromWire(5).has_value()) << "compute has no client value";
  EXPECT_EQ(peerSharingCapabilityFromWire(3), PeerSharingCapability::kbSearch);
  EXPECT_EQ(lanPeerEventTypeFromWire(42), LanPeerEventType::snapshot);
}

TEST(ApplyPeerEventTest, EachTypeChangesTheListItsWay) {
  auto a = peer("a", "A");
  auto b = peer("b", "B");
  b.knowledgeBases = {{"kb", "Docs", {}, {}}};
  const QList<LanPeerInfo> list{a, b};

  auto renamed = a;
  renamed.displayName = "A2";
  // The unknown peer comes first in the event, yet the known one keeps place 0 and the new one
  // lands at 2: the event's order does not reorder the list.
  const auto upserted = applyPeerEvent(list, {LanPeerEventType::updated, {peer("c", "C"), renamed}});
  ASSERT_EQ(upserted.size(), 3);
  EXPECT_EQ(upserted[0].displayName, "A2") << "a known peer is replaced in place";
  EXPECT_EQ(upserted[2].peerId, "c") << "a new one goes to the end";

  // "zz" is not in the list, so the size of 2 shows that an offline event adds nobody.
  const auto offline = applyPeerEvent(list, {LanPeerEventType::offline, {peer("b", "ignored"), peer("zz")}});
  ASSERT_EQ(offline.size(), 2);
  EXPECT_FALSE(offline[1].online);
  EXPECT_EQ(offline[1].displayName, "B") << "the event's own copy is not used";
  EXPECT_TRUE(offline[1].knowledgeBases.isEmpty());
  EXPECT_TRUE(offline[0].online);

  EXPECT_TRUE(applyPeerEvent(list, {LanPeerEventType::snapshot, {}}).isEmpty());
}

TEST(RemoteEntryTest, SizesAndShares) {
  const struct {
    qint64 size;
    // Units step by 1024: 5000000 / 1048576 is 4.77, shown as 4.8 MB. Gigabytes carry two
    // decimals, the smaller units one.
    const char* text;
  } sizes[] = {{512, "512 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {5000000, "4.8 MB"}, {1073741824, "1.00 GB"},
               {3221225472, "3.00 GB"}};
  for (const auto& s : sizes) {
    RemoteEntry e;
    e.size = s.size;
    EXPECT_EQ(e.formattedSize(), QString::fromLatin1(s.text));
  }
  RemoteEntry dir;
  dir.isDirectory = true;
  dir.size = 99;
  EXPECT_TRUE(dir.formattedSize().isEmpty());
}

TEST(RemoteEntryTest, AFileLineShowsTheStoredUtcDateWhateverTheLocalZone) {
  // A null array means the variable was not set, which the end of the test must tell from an empty
  // value. The checks are EXPECT, not ASSERT, so a failing one still reaches the restore.
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "ABC-08");  // eight hours east of UTC: a conversion would move the date
  tzset();
  RemoteEntry file;
  file.size = 1536;
  // 20:30 UTC is 04:30 on 6 March in this zone, so a conversion to local time would show
  // 2024-03-06.
  file.modifiedAt = QDateTime(QDate(2024, 3, 5), QTime(20, 30), Qt::UTC);
  EXPECT_EQ(file.detailLine(), QString::fromUtf8("1.5 KB · 2024-03-05"));
  file.modifiedAt.reset();
  EXPECT_EQ(file.detailLine(), "1.5 KB");
  RemoteEntry dir;
  dir.isDirectory = true;
  // Even with a date set, a directory has no detail line.
  dir.modifiedAt = QDateTime(QDate(2024, 3, 5), QTime(1, 0), Qt::UTC);
  EXPECT_TRUE(dir.detailLine().isEmpty());
  if (zone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", zone);
  }
  // The C library takes the restored zone over only when told to read it again.
  tzset();
}

TEST(RemoteBrowserStateTest, NavigationAndSelection) {
  RemoteBrowserState state;
  RemoteEntry share;
  share.isDirectory = true;
  share.name = "Specs";
  share.metadata.insert("share_id", "s1");
  state.open(share);
  RemoteEntry inner;
  inner.isDirectory = true;
  inner.name = "Drafts";
  inner.path = "Drafts";
  state.open(inner);
  EXPECT_EQ(state.currentShareId(), "s1") << "an entry without a share id stays in the current share";
  EXPECT_EQ(state.currentPath(), "Drafts");

  RemoteEntry f1, f2;
  f1.path = "a.txt";
  f2.path = "b.txt";
  state.longPress(f1.path);
  EXPECT_TRUE(state.multiSelect());
  state.toggle(f2.path);
  // The file a.txt was selected first but b.txt is listed first, so the result follows the listing
  // passed in.
  EXPECT_EQ(state.selectedEntries({f2, f1}).first().path, "b.txt") << "listing order";
  state.selectAllOrClear({f1, f2});
  EXPECT_TRUE(state.selected().isEmpty()) << "as many selected as listed: cleared";
  state.toggle(f1.path);
  state.toggle(f1.path);
  EXPECT_FALSE(state.multiSelect()) << "removing the last one leaves multi-select";

  // Going to a breadcrumb, even the current folder's parent, ends the selection; goTo(0) keeps the
  // first crumb, and only goRoot() leaves the share.
  state.longPress(f1.path);
  state.goTo(0);
  EXPECT_FALSE(state.multiSelect());
  EXPECT_EQ(state.breadcrumbs().size(), 1);
  state.goRoot();
  EXPECT_TRUE(state.isRoot());
}

TEST(NetworkModelsTest, SecurityToneAndAddresses) {
  EXPECT_EQ(lanSecurityTone(QStringLiteral("\u26A0\uFE0F 注意"), true), LanSecurityTone::warning);
  EXPECT_EQ(lanSecurityTone(QString::fromUtf8("\xF0\x9F\x94\x92 ok"), false), LanSecurityTone::warning);
  EXPECT_EQ(lanSecurityTone(QString::fromUtf8("\xF0\x9F\x94\x92 ok"), true), LanSecurityTone::secure);
  // The bare sign without its U+FE0F selector does not count as the warning prefix, unlike the
  // first case.
  EXPECT_EQ(lanSecurityTone(QStringLiteral("\u26A0 alone"), true), LanSecurityTone::informational);

  for (const char* ok : {"", "  ", "192.168.1.20", " 10.0.0.1 ", "2001:db8::1", "::1"}) {
    EXPECT_TRUE(isValidAccessIpAddress(QString::fromLatin1(ok))) << ok;
  }
  // Besides the octet over 255, this refuses host names, shortened IPv4 forms such as "1.2.3" and
  // "12", and an IPv6 address with a zone.
  for (const char* bad : {"192.168.1.256", "nas.local", "1.2.3", "fe80::1%eth0", "12"}) {
    EXPECT_FALSE(isValidAccessIpAddress(QString::fromLatin1(bad))) << bad;
  }
  // The mapping is no round trip: 0 reads as allow, but allow is written as 1.
  EXPECT_EQ(peerAccessModeFromWire(0), PeerAccessMode::allow);
  EXPECT_EQ(peerAccessModeToWire(PeerAccessMode::allow), 1);

  const struct {
    std::int64_t n;
    // The unit is chosen before rounding, so one byte below a gigabyte reads 1024.0 MB.
    const char* text;
  } bytes[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"},
               {1073741824, "1.00 GB"}};
  for (const auto& b : bytes) EXPECT_EQ(formatP2PBytes(b.n), QString::fromLatin1(b.text));
}

TEST(ComputeModelsTest, NodesExplanationsAndAudit) {
  ComputeNodeInfo node;
  node.nodeId = "abcdefghi";
  node.displayName = "abcdefghi";
  node.address = "[fe80::2]:1";
  EXPECT_EQ(node.shortId(), "abcdefgh");
  EXPECT_EQ(node.displayNameWithAddress(), "abcdefghi (fe80::2)");
  node.plugins = {{"p1", "llm", {"qwen", "MODEL_STATUS_RUNNING"}}, {"p2", "asr", {"w", "MODEL_STATUS_STOPPED"}}};
  EXPECT_EQ(node.runningPluginCount(), 1);
  EXPECT_TRUE(node.matchesSearch("QWEN"));

  ComputeScheduleExplanation e;
  // Three decisions and one candidate at first; once the reason counts name 4 accepted, that
  // number wins over the candidates and the rejected count is 3 - 4 = -1.
  e.decisions = {"a", "b", "c"};
  e.candidates = {"a"};
  EXPECT_EQ(e.acceptedCount(), 1) << "no ACCEPTED count: the candidates";
  e.reasonCounts = {{7, "", 2}, {kScheduleReasonAccepted, "", 4}};
  EXPECT_EQ(e.acceptedCount(), 4);
  EXPECT_EQ(e.rejectedCount(), -1) << "not clamped";

  LanComputeReceiptAuditRecord r;
  r.executionId = "ABCdef";
  // Completed before started, as clocks may disagree: the duration is 0, not -100.
  r.startedAtUnixMs = 200;
  r.completedAtUnixMs = 100;
  r.succeeded = false;
  EXPECT_EQ(r.durationMs(), 0);
  EXPECT_TRUE(auditRecordMatches(r, AuditOutcomeFilter::failed, " abc "));
  EXPECT_FALSE(auditRecordMatches(r, AuditOutcomeFilter::succeeded, ""));
  EXPECT_EQ(auditShortId("0123456789abcdef"), "0123456789abcdef");
  // Seventeen characters are the first length to be shortened, to the first eight and the last
  // six; sixteen still fit.
  EXPECT_EQ(auditShortId("0123456789abcdefg"), QStringLiteral("01234567…bcdefg"));
  EXPECT_EQ(formatAuditTime(0), QStringLiteral("—"));
  EXPECT_EQ(auditHex(QByteArray::fromHex("00ff10")), "00ff10");
  EXPECT_EQ(auditWorkerTypeLabel("WORKER_TYPE_LLM"), "LLM");
  const auto summary = auditDiagnosticSummary(r).split('\n');
  // An ASSERT, because the fixed positions read below would lie outside a shorter list.
  ASSERT_EQ(summary.size(), 19);
  EXPECT_EQ(summary[10], "device_ids=");
  EXPECT_EQ(summary[15], QStringLiteral("request_sha256=—"));
  EXPECT_EQ(summary[18], "provider_signature_verification=unknown");
}

}  // namespace
}  // namespace features::lan_sharing

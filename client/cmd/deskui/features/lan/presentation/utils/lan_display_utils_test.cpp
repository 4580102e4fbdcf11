/*
 * Checks the three address helpers with plain values: first the parsing of single addresses, then
 * the choice among several, then the finished label. The choice tests fill only the address lists
 * they need, so each expected host follows from rank or from the order met.
 */
#include "features/lan/presentation/utils/lan_display_utils.h"

#include <gtest/gtest.h>

namespace features::lan_sharing {
namespace {

TEST(LanDisplayUtilsTest, HostOfEveryAddressForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"/ip4/192.168.1.5/tcp/4001", "192.168.1.5"},
      {"/dns4/box.lan/tcp/80", "box.lan"},
      {"/tcp/4001", ""},
      {"/ip4", ""},
      {"[fe80::1]:4001", "fe80::1"},
      {"[::1]:4001", "::1"},
      {"https://192.168.1.9:8080/x", "192.168.1.9"},
      {"10.0.0.2:4001", "10.0.0.2"},
      {"fe80::1", "fe80::1"},
      {"  box.local  ", "box.local"},
      {"", ""},
  };
  for (const auto& [address, host] : cases) {
    EXPECT_EQ(hostFromLanAddress(QString::fromLatin1(address)), QString::fromLatin1(host)) << address;
  }
}

TEST(LanDisplayUtilsTest, BestHostPrefersPrivateIpv4ThenLocalIpv6InOrderMet) {
  NetworkStatusInfo mixed;
  mixed.listenAddresses = {"/ip4/127.0.0.1/tcp/1", "/ip4/10.1.2.3/tcp/1"};
  mixed.observedAddresses = {"/ip6/fd00::5/tcp/1"};
  mixed.upnpExternalAddress = "203.0.113.7";
  EXPECT_EQ(bestLocalLanHost(mixed), "10.1.2.3");

  // The link-local address wins although it is listed second, and it keeps its upper-case
  // spelling: case is folded only for ranking.
  NetworkStatusInfo publicAndLinkLocal;
  publicAndLinkLocal.listenAddresses = {"/ip4/203.0.113.7/tcp/1", "/ip6/FE80::2/tcp/1"};
  EXPECT_EQ(bestLocalLanHost(publicAndLinkLocal), "FE80::2");

  // Both hosts rank 0, so the listen address wins over the observed one by order alone.
  NetworkStatusInfo twoPrivate;
  twoPrivate.listenAddresses = {"/ip4/192.168.0.4/tcp/1"};
  twoPrivate.observedAddresses = {"/ip4/10.0.0.9/tcp/1"};
  EXPECT_EQ(bestLocalLanHost(twoPrivate), "192.168.0.4");

  // Edges of the private ranges: only the ranges' own numbers rank first.
  for (const auto& [host, best] : std::initializer_list<std::pair<const char*, bool>>{
           {"172.15.0.1", false}, {"172.16.0.1", true}, {"172.31.255.255", true}, {"192.169.0.1", false}}) {
    NetworkStatusInfo status;
    status.listenAddresses = {"/ip4/203.0.113.1/tcp/1", QStringLiteral("/ip4/%1/tcp/1").arg(QLatin1String(host))};
    EXPECT_EQ(bestLocalLanHost(status) == QLatin1String(host), best) << host;
  }

  // Every candidate is filtered out here, each in a different notation, which must end in an empty
  // string just as a missing status does.
  NetworkStatusInfo onlyLoopback;
  onlyLoopback.listenAddresses = {"/ip4/127.0.0.1/tcp/1", "[::1]:4001", "0.0.0.0:80", "localhost:1"};
  EXPECT_EQ(bestLocalLanHost(onlyLoopback), QString());
  EXPECT_EQ(bestLocalLanHost(std::nullopt), QString());
}

TEST(LanDisplayUtilsTest, LabelIsTheTrimmedNameOrTheFallbackWithTheHostInBrackets) {
  NetworkStatusInfo status;
  status.listenAddresses = {"/ip4/10.0.0.2/tcp/1"};
  EXPECT_EQ(formatLocalLanNodeLabel("  Studio ", status, "本机"), "Studio (10.0.0.2)");
  EXPECT_EQ(formatLocalLanNodeLabel("   ", status, "本机"), "本机 (10.0.0.2)");
  // A status without addresses must leave no empty brackets behind the name.
  EXPECT_EQ(formatLocalLanNodeLabel("Studio", NetworkStatusInfo{}, "本机"), "Studio");
  EXPECT_EQ(formatLocalLanNodeLabel("", std::nullopt, "This machine"), "This machine");
}

}  // namespace
}  // namespace features::lan_sharing

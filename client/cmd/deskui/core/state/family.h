#pragma once

// Providers keyed by a value: one provider (and so one state) per key. Keys need
// == and a hash (std::hash or qHash). Each key gives the same provider every time.
//
//   const core::state::Family<core::state::FutureProvider<User>, QString> userProvider(
//       [](core::state::Ref& ref, const QString& id) -> QCoro::Task<User> { co_return co_await load(id); },
//       {.name = "userProvider", .autoDispose = true});
//   auto user = ref.watch(userProvider(id));
//
// Notifier families construct the notifier from the key (N(key)) unless given a factory:
//   const core::state::Family<core::state::NotifierProvider<ScopeController>, Scope> scopeProvider;

#include "core/state/element.h"

#include <QHashFunctions>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace core::state {

class Ref;

namespace detail {
template <class K>
struct KeyHash {
  std::size_t operator()(const K& k) const {
    if constexpr (requires { std::hash<K>{}(k); }) {
      return std::hash<K>{}(k);
    } else {
      return static_cast<std::size_t>(qHash(k));
    }
  }
};
template <class P>
concept NotifierKind = requires { typename P::Factory; typename P::NotifierType; };
}  // namespace detail

template <class P, class Key, class Hash = detail::KeyHash<Key>>
class Family final {
 public:
  // Body: (Ref&, const Key&) -> what P's body returns; for notifier kinds (const Key&) -> unique_ptr<N>.
  template <class Body>
  explicit Family(Body body, ProviderOptions options = {}) : options_(options) {
    if constexpr (detail::NotifierKind<P>) {
      make_ = [body, options](const Key& k) {
        return std::make_unique<P>(typename P::Factory([body, k] { return body(k); }), options);
      };
    } else {
      make_ = [body, options](const Key& k) {
        return std::make_unique<P>(typename P::Body([body, k](Ref& ref) { return body(ref, k); }), options);
      };
    }
  }
  // Notifier kinds only: the notifier is built as N(key).
  explicit Family(ProviderOptions options = {})
    requires detail::NotifierKind<P>
      : Family([](const Key& k) { return std::make_unique<typename P::NotifierType>(k); }, options) {}

  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  // The member for key; created on first use and kept for the life of the program.
  [[nodiscard]] const P& operator()(const Key& key) const {
    auto it = members_.find(key);
    if (it == members_.end()) {
      auto member = make_(key);
      member->setFamily(this, std::string(options_.name != nullptr ? options_.name : "family") + "(member)");
      it = members_.emplace(key, std::move(member)).first;
    }
    return *it->second;
  }
  // The identity used by ProviderContainer::invalidateFamily.
  [[nodiscard]] const void* id() const { return this; }

 private:
  ProviderOptions options_;
  std::function<std::unique_ptr<P>(const Key&)> make_;
  mutable std::unordered_map<Key, std::unique_ptr<P>, Hash> members_;
};

}  // namespace core::state

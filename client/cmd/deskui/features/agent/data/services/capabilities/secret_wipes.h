#pragma once

// Secrets leave the client once: each call's own copy of a request is overwritten when the call
// is over, through one of these.

#include "protocol/llm/run_requests.h"

namespace features::agent {

template <class Request>
void wipeApiKey(Request& request) {
  protocol::llm::zeroFill(*request.mutable_api_key());
  request.clear_api_key();
}

template <class Request>
void wipeSecrets(Request& request) {
  for (auto& secret : *request.mutable_secrets()) {
    protocol::llm::zeroFill(*secret.mutable_value());
  }
  request.clear_secrets();
}

}  // namespace features::agent

#pragma once

// The agent protocol's tests build bytes with the shared hand-made wire fixture.
#include "protocol/common/wire_fixture.h"

namespace protocol::llm::testing {

using protocol::common::testing::bytesField;
using protocol::common::testing::tag;
using protocol::common::testing::varint;
using protocol::common::testing::varintField;

}  // namespace protocol::llm::testing

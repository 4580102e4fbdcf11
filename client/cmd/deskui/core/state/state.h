#pragma once

// Everything a provider declaration or a view needs.

#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/family.h"
#include "core/state/future_provider.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#pragma once

// Moved to the domain layer, where other features may read the readiness; kept here for the
// includes that still name this place.
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

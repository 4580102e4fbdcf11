#pragma once
#include "core/state/provider.h"
#include "features/identity/domain/profile_identity_scope.h"  // expect: core
#include <app/app_services.h>  // expect: core

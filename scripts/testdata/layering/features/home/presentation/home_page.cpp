#include "features/home/presentation/home_page.h"
#include "features/home/domain/home_rules.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/environment/data/environment_gateway.h"
#include "features/auth/testing/fake_auth_gateway.h"
#include "core/widgets/feature_placeholder.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"  // expect: feature
  #  include "features/shell/bars/connection_status_indicator.h"  // expect: feature
#include "app/app_route_table.h"  // expect: app

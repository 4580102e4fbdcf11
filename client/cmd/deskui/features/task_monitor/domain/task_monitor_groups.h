#pragma once

// What the status bar reads of the task monitor: the grouped projections of the live task map.

#include "features/task_monitor/domain/task_providers.h"

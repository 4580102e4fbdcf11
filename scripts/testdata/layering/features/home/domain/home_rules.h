#pragma once
#include "features/identity/domain/profile_space_controller.h"

#pragma once

// Small client records of the analysis side shared by its screens.

#include "features/plugins/domain/analysis/analysis_dictionary_models.h"

#pragma once

// The memory answer's generated accessor slots() meets Qt's "slots" keyword macro. Data sources
// that read memory modules include the generated header through this one, which drops the macro
// (Qt's own headers use Q_SLOTS; these sources declare no slots).

#include <QtCore/qobjectdefs.h>

#undef slots

#include "vantrel/facade/environment/memory.pb.h"

#include "testing/accessibility_walk.h"
#include "app/corvane_app.h"  // expect: app

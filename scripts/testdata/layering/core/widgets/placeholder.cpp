#include "core/widgets/placeholder.h"
// #include "features/shell/presentation/shell_page.h" is not an include
/* A block comment naming "app/app_main.h" is none either. */

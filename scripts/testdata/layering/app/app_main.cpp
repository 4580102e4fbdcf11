#include "app/app_main.h"
#include "features/home/presentation/home_page.h"
#include "features/shell/bars/app_top_bar.h"

#pragma once

// Every page of the video tools, for the route builder.

#include "features/tools/video/presentation/pages/editing/attachment/video_with_attachment_page.h"
#include "features/tools/video/presentation/pages/editing/color_adjust/video_color_adjust_page.h"
#include "features/tools/video/presentation/pages/editing/crop/video_crop_page.h"
#include "features/tools/video/presentation/pages/editing/filter/video_filter_page.h"
#include "features/tools/video/presentation/pages/editing/info/video_info_page.h"
#include "features/tools/video/presentation/pages/editing/merge/video_merge_page.h"
#include "features/tools/video/presentation/pages/editing/rotate/video_rotate_page.h"
#include "features/tools/video/presentation/pages/editing/speed/video_speed_page.h"
#include "features/tools/video/presentation/pages/editing/split/video_split_page.h"
#include "features/tools/video/presentation/pages/editing/subtitle/subtitle_generate_page.h"
#include "features/tools/video/presentation/pages/editing/subtitle/subtitle_translate_page.h"
#include "features/tools/video/presentation/pages/editing/trim/video_trim_page.h"
#include "features/tools/video/presentation/pages/editing/watermark/video_watermark_page.h"

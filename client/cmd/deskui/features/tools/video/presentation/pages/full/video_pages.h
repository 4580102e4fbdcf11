#pragma once

// Every page of the video tools, for the route builder.

#include "features/tools/video/presentation/pages/full/attachment/video_with_attachment_page.h"
#include "features/tools/video/presentation/pages/full/color_adjust/video_color_adjust_page.h"
#include "features/tools/video/presentation/pages/full/crop/video_crop_page.h"
#include "features/tools/video/presentation/pages/full/filter/video_filter_page.h"
#include "features/tools/video/presentation/pages/full/info/video_info_page.h"
#include "features/tools/video/presentation/pages/full/merge/video_merge_page.h"
#include "features/tools/video/presentation/pages/full/rotate/video_rotate_page.h"
#include "features/tools/video/presentation/pages/full/speed/video_speed_page.h"
#include "features/tools/video/presentation/pages/full/split/video_split_page.h"
#include "features/tools/video/presentation/pages/full/subtitle/subtitle_generate_page.h"
#include "features/tools/video/presentation/pages/full/subtitle/subtitle_translate_page.h"
#include "features/tools/video/presentation/pages/full/trim/video_trim_page.h"
#include "features/tools/video/presentation/pages/full/watermark/video_watermark_page.h"

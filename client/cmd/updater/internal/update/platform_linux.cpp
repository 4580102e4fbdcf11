/*
 * Names the Linux program that launchInstalledTarget uses to open a target.
 */
#include "update/service.h"

namespace update {

std::string systemOpener()
{
    return "/usr/bin/xdg-open";
}

}  // namespace update

#pragma once

// The video settings of the access plug-in and the adapter they select (monitoring's video part).

#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"

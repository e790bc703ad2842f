// All the measurement, crop, calibrator and meta information tool windows,
// for the files that deal with them together (the main window, the program).
#pragma once

#include "viewer/crop/crop_form.h"
#include "viewer/metainfo/meta_info_form.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/profiler/pixelsize_calibrator_form.h"
#include "viewer/profiler/profiler_form.h"
#include "viewer/roi_list/roi_list_form.h"
#include "viewer/statistics/statistics_form.h"

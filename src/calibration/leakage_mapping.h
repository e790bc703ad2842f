// Leakage mapping: the good direct neighbours of a bad pixel in a homogeneous
// surrounding become leakage risks (code 1), so that they are replaced too.
#pragma once

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"
#include "processing/bad_pixels.h"

// Visits the seeds (codes 2 and above) in raster order; marks take effect at
// once. True when the pass is complete or the map is null or empty; false
// after the size error (sent to `messages`, may be null) or a stopped report.
bool MapPixelLeakage(const ip::RasterImage<unsigned short>& image, BadPixelMap* map,
                     ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages);

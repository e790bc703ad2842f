// The driver of a detector calibration: reads the configuration file, loads
// its images, obtains the bad-pixel map and corrects the source image.
#pragma once

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"

// Calibrates `source` into `*destination` (which may be the source) as the
// configuration file at `config_path` describes, and returns whether the
// calibration ran to its end. Null path or destination: nothing (false); a
// source without pixels empties the destination without opening the file
// (true). Failures are exceptions (the file, an image, a refusal of a step,
// a map that would be saved over an input); the destination is untouched by
// all that fail before the calibration itself. An interruption (a report
// answered "stop") ends the run early without one and returns false: during
// the estimate or a calibration with several references the destination is
// emptied, during a detection it is untouched, during an offset correction
// it holds the rows done; the leakage mapping and the bad-pixel correction
// are run all the same. A gain analysis that finds no statistics ends the
// run with the destination untouched (false). Warnings and errors go to
// `messages` (may be null).
bool CalibrateByConfiguration(const ip::RasterImage<unsigned short>& source, const char* config_path,
                              ip::RasterImage<unsigned short>* destination, ubrix::ProgressInterface* progress,
                              ubrix::MessagingInterface* messages);

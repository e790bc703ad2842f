// Every word of the command language, once: its log category, where help
// lists it and its handler.
#include "shell/command_interpreter.h"
#include "shell/display_commands.h"
#include "shell/file_commands.h"
#include "shell/processing_commands.h"
#include "shell/region_commands.h"
#include "shell/tool_commands.h"

namespace shell {
namespace {

// The log column for lines where a later one may stand in for the line before it: after two
// set_pixelsize commands in a row, the second can replace the first in the log.
constexpr CommandLogging G = CommandLogging::Groupable;
// For commands whose effects add up. Two rotate_90cw lines turn the image by 180 degrees, so
// folding them into one would make the log tell a different story; a word whose repeats matter
// belongs here and not under G.
constexpr CommandLogging C = CommandLogging::Cumulative;
// Logged like G while the log shows representation commands. While those are hidden, LogRow writes
// nothing and the line appears only if its handler throws, so that the error text has its command
// above it. It suits words that set an absolute state, such as zoom_to or set_gamma.
constexpr CommandLogging GR = CommandLogging::GroupableRepresentation;
// The counterpart of C for the view: relative steps such as zoom_in and pan, where two pans of 10
// make 20 and both lines are needed to repeat the movement. Hidden and shown under the same
// condition as GR.
constexpr CommandLogging CR = CommandLogging::CumulativeRepresentation;

using H = HelpSection;
// The synopsis of a word that has nothing to explain. The line end is part of the synopsis text in
// this table, so a listed word without arguments still needs this string.
constexpr const char* kNl = "\r\n";
// Names the same six words that ParseOnOff accepts; a change to one has to be made in the other,
// or help will promise words that throw.
constexpr const char* kOnOff = " true|false|on|off|1|0\r\n";
// Shared by running_maskmean and running_maskmedian, which take a mask file where running_mean and
// running_median take two window sizes.
constexpr const char* kMaskFilter =
    " <filename>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n";
// Two corners, start before end, shared by optimize_win, crop and statistics_win. A change to the
// wording shows up in the help of all three.
constexpr const char* kWindow = " <winstart_x> <winstart_y> <winend_x> <winend_y>\r\n";

namespace f = file_words;
namespace d = display_words;
namespace t = tool_words;
namespace p = processing_words;
namespace r = region_words;

// Lookups walk the rows from the top and stop at the first match, so a word must appear once. It
// must be in lower case, because LineRun folds the typed word before comparing and a capital here
// would never match. The third column is true for the last three rows: Dispatch tries them only
// after the profiler and penetrameter interpreters have declined the line. A row with H::None
// still runs but has a null synopsis, so giving it a help section means giving it a text too. help
// itself has no row; the interpreter handles it before dispatching.
constexpr CommandRow kRows[] = {
    {"close", CommandLogging::NotLogged, false, H::Top, " - close Vuma! itself\r\n", f::Close},

    {"clear", G, false, H::ImageIo, " - clear Vuma! (close image)\r\n", f::Clear},
    {"acquire", G, false, H::ImageIo, " - acquire image via TWAIN interface\r\n", f::Acquire},
    {"load_image", G, false, H::ImageIo, " <filename>\r\n", f::LoadImage},
    {"load_dataset", G, false, H::ImageIo, " <filename>\r\n", f::LoadDataset},
    {"load", G, false, H::ImageIo, " <filename> - load either a dataset or an image\r\n", f::Load},
    {"load_mask", G, false, H::ImageIo, " <filename> - load binary mask overlay\r\n", f::LoadMask},
    {"enable_mask", GR, false, H::ImageIo, " <true|false> - show/hide overlay mask\r\n", f::EnableMask},
    {"discard_mask", G, false, H::ImageIo, " - discard currect overlay mask\r\n", f::DiscardMask},
    {"save_image_as", C, false, H::ImageIo, " <filename> <format>\r\n", f::SaveImageAs},
    {"save_dataset_as", C, false, H::ImageIo, " <filename>\r\n", f::SaveDatasetAs},
    {"set_pixelsize", G, false, H::ImageIo, " <pixelsize>\r\n", f::SetPixelSize},
    {"set_basicspatialresolution", G, false, H::ImageIo, " <basic_spatial_resolution>\r\n",
     f::SetBasicSpatialResolution},
    {"adjust_pixels", C, false, H::ImageIo, " <configfilename>\r\n", f::AdjustPixels},

    {"load_lut", G, false, H::Lut, " <filename>\r\n", f::LoadLut},
    {"reset_lut", G, false, H::Lut, kNl, f::ResetLut},
    {"apply_lut", G, false, H::Lut, kNl, f::ApplyLut},
    {"pixel_arithmetics", C, false, H::Lut,
     " [add|substract|multiply|divide|min|max|difference] [scalar|image|random] <2nd operand> "
     "[<normalization_scale> [<normalization_offset>]]\r\n",
     f::PixelArithmetics},

    {"zoom_to", GR, false, H::Zoom, " <zoomfactor>\r\n", d::ZoomTo},
    {"zoom_in", CR, false, H::Zoom, kNl, d::ZoomIn},
    {"zoom_out", CR, false, H::Zoom, kNl, d::ZoomOut},
    {"fittoview", GR, false, H::Zoom, kNl, d::FitToView},
    {"pan", CR, false, H::Zoom, " <dx> <dy>\r\n", d::Pan},
    {"pan3d", CR, false, H::Zoom, " <dx> <dy> <zoom_factor>\r\n", d::Pan3D},
    {"goto", GR, false, H::Zoom, " <x> <y>\r\n", d::Goto},

    {"reset_levers", GR, false, H::Levers, kNl, d::ResetLevers},
    {"optimize_full", GR, false, H::Levers, kNl, d::OptimizeFull},
    {"optimize_view", GR, false, H::Levers, kNl, d::OptimizeView},
    {"optimize_win", GR, false, H::Levers, kWindow, d::OptimizeWin},
    {"set_black_point", GR, false, H::Levers, " <gv>\r\n", d::SetBlackPoint},
    {"set_white_point", GR, false, H::Levers, " <gv>\r\n", d::SetWhitePoint},
    {"set_gamma", GR, false, H::Levers, " <gamma>\r\n", d::SetGamma},
    {"set_black_white_gamma", GR, false, H::Levers, " <gv> <gv> <gamma>\r\n", d::SetBlackWhiteGamma},
    {"set_negative_representation", GR, false, H::Levers, kOnOff, d::SetNegativeRepresentation},
    {"set_latitude_warning", GR, false, H::Levers, kOnOff, d::SetLatitudeWarning},
    {"set_black_white_rel", CR, false, H::None, nullptr, d::SetBlackWhiteRel},

    {"execute_batch", C, false, H::Filtering, " <filename>\r\n", t::ExecuteBatch},
    {"convolve", C, false, H::Filtering, " <filename>\r\n", p::Convolve},
    {"running_mean", C, false, H::Filtering,
     " <win_x_size> <win_y_size> [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n", p::RunningMean},
    {"running_maskmean", C, false, H::Filtering, kMaskFilter, p::RunningMaskMean},
    {"running_median", C, false, H::Filtering,
     " <win_x_size> <win_y_size>  [lowpass|highpass|highboost] [<highpass_offset>|<highboost_boost>]\r\n", p::RunningMedian},
    {"running_maskmedian", C, false, H::Filtering, kMaskFilter, p::RunningMaskMedian},
    {"pseudoplast", C, false, H::Filtering, " <dx> <dy>\r\n", p::PseudoPlast},
    {"bessel_fft", C, false, H::Filtering,
     "<dimensions (1|2)> lowpass|highpass|highboost <filtersize> <highpass_scale>|<highboost_boost> "
     "<highpass_offset>\r\n",
     p::BesselFft},
    {"enhance_details", C, false, H::Filtering, kNl, p::EnhanceDetails},
    {"extract_details", C, false, H::Filtering, kNl, p::ExtractDetails},
    {"isoadaptive_details", C, false, H::Filtering, kNl, p::IsoadaptiveDetails},
    {"anisoadaptive_details", C, false, H::Filtering, kNl, p::AnisoadaptiveDetails},
    {"spot_removal", C, false, H::None, nullptr, p::SpotRemoval},
    {"los_removal", C, false, H::Filtering,
     " <type> <polarity> <min_spot_size> <bkg_size> <threshold> <detect_only (1|0)> <restoration_basis>\r\n",
     p::LosRemoval},

    {"erode", C, false, H::Morphology, kNl, p::Erode},
    {"dilate", C, false, H::Morphology, kNl, p::Dilate},

    {"rotate_180", C, false, H::Geometry, kNl, p::Rotate180},
    {"rotate_90cw", C, false, H::Geometry, kNl, p::Rotate90CW},
    {"rotate_90ccw", C, false, H::Geometry, kNl, p::Rotate90CCW},
    {"flip_horizontal", C, false, H::Geometry, kNl, p::FlipHorizontal},
    {"flip_vertical", C, false, H::Geometry, kNl, p::FlipVertical},
    {"sizeinfo", G, false, H::Geometry, kNl, t::SizeInfo},
    {"crop", C, false, H::Geometry, kWindow, p::Crop},
    {"resize", C, false, H::Geometry, " <x_factor> <y_factor> <reduce_method> <enlarge_method>\r\n", p::Resize},

    {"add_roi", C, false, H::Roi, kNl, r::AddRoi},
    {"activate_roi", G, false, H::Roi, " <roi_number>\r\n", r::ActivateRoi},
    {"change_tool", G, false, H::Roi, " <tool_code>\r\n", t::ChangeTool},
    {"del_active_roi", C, false, H::Roi, kNl, r::DelActiveRoi},

    {"statistics_win", G, true, H::Statistics, kWindow, r::StatisticsWin},
    {"rect_anotation_win", G, true, H::RectAnotation,
     "<what1 (0|1|2|3)> <value1_x> <value1_y> [<what2 (0|1|2|3)> <value2_x> <value2_y>]\r\n", r::RectAnotationWin},
    {"circ_anotation_win", G, true, H::CircAnotation, "<centre_x> <centre_y> <radius>\r\n", r::CircAnotationWin},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count to be updated. The array
// has static storage, so interpreters may keep the span and callers may keep pointers to rows for
// the whole run of the program.
std::span<const CommandRow> CommandRows() { return kRows; }

}  // namespace shell

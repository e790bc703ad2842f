/*
 * Runs the words that change how the image is shown: zoom, position and the black, white and gamma
 * settings. The functions in display_words are the table's handlers; they take the display role
 * and the argument text out of the call, and the longer ones pass both to a helper in the unnamed
 * namespace. Defaults are set before scanning, so missing fields keep them. False means that
 * nothing was done, but true does not prove a change: fittoview without an image and goto with a
 * missing coordinate return it too. roles.display is dereferenced untested and must be set.
 */
#include "shell/display_commands.h"

#include <cmath>
#include <stdexcept>

#include "foundation/constants.h"
#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"
#include "shell/command_args.h"
#include "shell/fit_zoom.h"

namespace shell {

const char* const kInvalidZoomFactor = "Invalid zoom factor specified.";

namespace {

// The square root of two, so two steps in double the zoom: 1 to about 1.414 to 2.
constexpr double kZoomStep = 1.41421356237309504880;

// An infinite or NaN number (scanf reads "inf", "nan" and overflowing values
// so) has no meaning for the view: zoom_to refuses it with its own text, the
// other words leave the state as it is and report that nothing was done.

// "%f %i %i"-like fields: a float then ints read as %lli and saturated.
int ScanFloatInts(const std::string& args, float* f, int* a, int* b) {
    long long la = *a, lb = *b;
    const int n = ubrix::ScanC(args.c_str(), "%f %lli %lli", f, &la, &lb);
    // The float counts as the first conversion, so a needs two and b three: "2 100" sets f and a
    // and leaves b at its default.
    if (n >= 2) *a = SaturateToInt(la);
    if (n >= 3) *b = SaturateToInt(lb);
    return n < 0 ? 0 : n;
}

// With the integers first, the float is reached only when both of them converted; "10 20" leaves f
// as the caller set it.
int ScanIntsFloat(const std::string& args, int* a, int* b, float* f) {
    long long la = *a, lb = *b;
    const int n = ubrix::ScanC(args.c_str(), "%lli %lli %f", &la, &lb, f);
    if (n >= 1) *a = SaturateToInt(la);
    if (n >= 2) *b = SaturateToInt(lb);
    return n < 0 ? 0 : n;
}

bool ZoomTo(DisplayOperations& ops, const std::string& args) {
    float factor = 1.0f;
    int x = UndefinedInt, y = UndefinedInt;
    ScanFloatInts(args, &factor, &x, &y);
    // The negated comparison also catches NaN, which compares false with everything, and isfinite
    // catches infinity. Without arguments the factor stays 1, so a bare zoom_to sets zoom 1.
    if (!(factor > 0.0f) || !std::isfinite(factor)) throw std::invalid_argument(kInvalidZoomFactor);
    ops.SetZoom(factor, x, y);
    return true;
}

bool ZoomStep(DisplayOperations& ops, const std::string& args, bool in) {
    int xy[2] = {UndefinedInt, UndefinedInt};
    ScanInts(args, xy);
    const float zoom = ops.DisplayZoom();
    float next;
    if (in) {
        // At the limit nothing is sent to the display; just below it, the step is cut to end
        // exactly on the limit.
        if (zoom >= kLargestZoom) return false;
        next = float(double(zoom) * kZoomStep);
        if (next > kLargestZoom) next = kLargestZoom;
    } else {
        next = float(double(zoom) / kZoomStep);
    }
    ops.SetZoom(next, xy[0], xy[1]);
    return true;
}

bool FitToView(DisplayOperations& ops) {
    const long long w = ops.ViewedImageWidth(), h = ops.ViewedImageHeight();
    if (w <= 0 || h <= 0) return true;
    constexpr long long most = 0xFFFFFFFFLL;
    // Limited before the cast, because a width of 4294967296 would otherwise turn into 0.
    ops.SetZoom(FitToViewZoom(std::uint32_t(w < most ? w : most), std::uint32_t(h < most ? h : most), ops.DisplayWidth(),
                              ops.DisplayHeight(), kSmallestZoom),
                UndefinedInt, UndefinedInt);
    return true;
}

bool Pan(DisplayOperations& ops, const std::string& args) {
    int d[2] = {0, 0};
    ScanInts(args, d);
    // A missing field counts as 0, so "15" alone pans by 15 and 0.
    if (d[0] == 0 && d[1] == 0) return false;
    ops.Pan(d[0], d[1]);
    return true;
}

bool Pan3D(DisplayOperations& ops, const std::string& args) {
    int dx = 0, dy = 0;
    float factor = 1.0f;
    ScanIntsFloat(args, &dx, &dy, &factor);
    if (dx == 0 && dy == 0 && factor == 1.0f) return false;
    if (!std::isfinite(factor)) return false;
    ops.Pan3D(dx, dy, factor);
    // The zoom is read after Pan3D, so SetZoom gets the value that call left behind, with no
    // position given.
    ops.SetZoom(ops.DisplayZoom(), UndefinedInt, UndefinedInt);
    return true;
}

bool Goto(DisplayOperations& ops, const std::string& args) {
    int xy[2] = {UndefinedInt, UndefinedInt};
    ScanInts(args, xy);
    if (xy[0] == UndefinedInt || xy[1] == UndefinedInt) return true;
    const long double zoom = ops.DisplayZoom();
    // The pan distance is the scaled target less the current offset: x = 100 at zoom 2 with offset
    // 50 gives 150. Far targets are saturated rather than overflowing the int.
    const int dx = ubrix::SaturateCast<int>(double(xy[0] * zoom - ops.DisplayOffsetX()));
    const int dy = ubrix::SaturateCast<int>(double(xy[1] * zoom - ops.DisplayOffsetY()));
    ops.Pan(dx, dy);
    return true;
}

bool OptimizeWin(DisplayOperations& ops, const std::string& args) {
    int c[4] = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    // A partial window is no window.
    if (ScanInts(args, c) != 4) c[0] = c[1] = c[2] = c[3] = UndefinedInt;
    ops.OptimizeWindow(c[0], c[1], c[2], c[3]);
    return true;
}

// Each point moves by its fraction of white - black (1 when equal), rounded
// half up and limited to 0..65535 before it becomes an int; a NaN or infinite
// fraction leaves its point where it is.
int ShiftPoint(int point, float range, float rel) {
    if (!std::isfinite(rel)) return point;
    const float v = range * rel;
    // A range of 10 and a fraction of 0.25 give 2.5, which becomes 3; with -0.25 the floor of -2.5
    // is -3 and the half lifts it to -2.
    double f = std::floor(double(v));
    if (double(v) - f >= 0.5) f += 1.0;
    const double shifted = f + point;
    // Also covers a product that overflowed to infinity, which ends at 0 or 65535.
    return ubrix::SaturateCast<int>(shifted < 0.0 ? 0.0 : shifted > 65535.0 ? 65535.0 : shifted);
}

bool SetBlackWhiteRel(DisplayOperations& ops, const std::string& args) {
    float rb = 0.0f, rw = 0.0f;
    ubrix::ScanC(args.c_str(), "%f %f", &rb, &rw);
    int black = 0, white = 0;
    if (!ops.GetBlackWhite(&black, &white)) return true;
    // Subtracted in 64 bits so that distant points cannot overflow. The sign is kept: with black
    // above white, a positive fraction moves a point down. Both shifts use this one range, taken
    // before either point changes: 1000 and 3000 with "0.5 0.25" become 2000 and 3500.
    const float range = black == white ? 1.0f : float(static_cast<long long>(white) - black);
    ops.SetBlackWhite(ShiftPoint(black, range, rb), ShiftPoint(white, range, rw));
    return true;
}

}  // namespace

namespace display_words {

// The shell:: prefix is needed wherever helper and handler share a name; without it the call would
// find the handler itself.
bool ZoomTo(const CommandCall& call, const CommandRoles& roles) { return shell::ZoomTo(*roles.display, call.args); }
bool ZoomIn(const CommandCall& call, const CommandRoles& roles) { return ZoomStep(*roles.display, call.args, true); }
bool ZoomOut(const CommandCall& call, const CommandRoles& roles) { return ZoomStep(*roles.display, call.args, false); }
bool FitToView(const CommandCall&, const CommandRoles& roles) { return shell::FitToView(*roles.display); }
bool Pan(const CommandCall& call, const CommandRoles& roles) { return shell::Pan(*roles.display, call.args); }
bool Pan3D(const CommandCall& call, const CommandRoles& roles) { return shell::Pan3D(*roles.display, call.args); }
bool Goto(const CommandCall& call, const CommandRoles& roles) { return shell::Goto(*roles.display, call.args); }
bool ResetLevers(const CommandCall&, const CommandRoles& roles) {
    roles.display->ResetLevers();
    return true;
}
bool OptimizeFull(const CommandCall&, const CommandRoles& roles) {
    roles.display->OptimizeFull();
    return true;
}
bool OptimizeView(const CommandCall&, const CommandRoles& roles) {
    roles.display->OptimizeView();
    return true;
}
bool OptimizeWin(const CommandCall& call, const CommandRoles& roles) {
    return shell::OptimizeWin(*roles.display, call.args);
}
bool SetBlackWhiteGamma(const CommandCall& call, const CommandRoles& roles) {
    int black = 0, white = 65535;
    float gamma = 1.0f;
    ScanIntsFloat(call.args, &black, &white, &gamma);
    // Checked before the role is called, so a bad gamma also drops the black and white values of
    // the same line.
    if (!std::isfinite(gamma)) return false;
    roles.display->SetBlackWhiteGamma(black, white, gamma);
    return true;
}
bool SetBlackPoint(const CommandCall& call, const CommandRoles& roles) {
    int v[1] = {0};
    ScanInts(call.args, v);
    roles.display->SetBlackPoint(v[0]);
    return true;
}
bool SetWhitePoint(const CommandCall& call, const CommandRoles& roles) {
    // Without an argument the white point goes to the top of the 0..65535 range, as the black
    // point above goes to its bottom.
    int v[1] = {65535};
    ScanInts(call.args, v);
    roles.display->SetWhitePoint(v[0]);
    return true;
}
bool SetGamma(const CommandCall& call, const CommandRoles& roles) {
    float gamma = 1.0f;
    ubrix::ScanC(call.args.c_str(), "%f", &gamma);
    // Text that does not convert leaves gamma at 1, which is then set; only "nan", "inf" or an
    // overflowing number ends here.
    if (!std::isfinite(gamma)) return false;
    roles.display->SetGamma(gamma);
    return true;
}
bool SetBlackWhiteRel(const CommandCall& call, const CommandRoles& roles) {
    return shell::SetBlackWhiteRel(*roles.display, call.args);
}
bool SetNegativeRepresentation(const CommandCall& call, const CommandRoles& roles) {
    // ParseOnOff throws on an unknown or missing word before the role is called, so the display
    // keeps its state.
    roles.display->SetNegativeRepresentation(ParseOnOff(call.args));
    return true;
}
bool SetLatitudeWarning(const CommandCall& call, const CommandRoles& roles) {
    roles.display->SetLatitudeWarning(ParseOnOff(call.args));
    return true;
}

}  // namespace display_words

}  // namespace shell

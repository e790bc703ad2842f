// Mouse modes, display mouse, wheel and key input, the View and Misc menus
// and the 3D mouse.
#include <stdexcept>

#include <QAction>

#include "viewer/viewer_form.h"

// Holds the current tool as a number in mouse_mode, which SetMouseMode checks before storing. The
// region list's host reads that field directly and changes it through SetMouseMode, so the range
// check covers its requests too.
void TViewerForm::ConnectNavigation() {}

void TViewerForm::SetMouseMode(int mode) {
    // Both ends are valid: 1 and 8 are stored, 0 and 9 are refused.
    if (mode < 1 || mode > 8) {
        // Stored before the throw, so a caller that catches the exception still finds a valid
        // mode. SetMouseMode(9) while in mode 5 leaves 2, not 5.
        mouse_mode = 2;
        throw std::invalid_argument("Try to change to unknown mouse mode!");
    }
    mouse_mode = mode;
}

void TViewerForm::RequestToolChange(int) {}
void TViewerForm::ChangeToPanningMouseMode() {}
void TViewerForm::ChangeToHistogramOptimizationMouseMode() {}
void TViewerForm::ChangeToProfileling() {}
void TViewerForm::ChangeToDensitometry() {}
void TViewerForm::ChangeToStatistics() {}
void TViewerForm::ChangeToRectangularAnotation() {}
void TViewerForm::ChangeToCircularAnotation() {}
void TViewerForm::ChangeToCropMouseMode() {}
void TViewerForm::OnAddNewRoiToolButtonClick() {}
void TViewerForm::OnDeleteRoiToolButtonClick() {}
// The coordinates are not used; status text 1 becomes a single space.
void TViewerForm::ShowPixelInfo(int, int) { ShowStatusText(1, " "); }
void TViewerForm::OnScopeUserPan(int, int) {}
void TViewerForm::RequestZoomTo(float, int, int) {}
void TViewerForm::OnExplicitZoomSetting() {}
void TViewerForm::OnFitToViewClick() {}
void TViewerForm::Zoom1to1() {}
void TViewerForm::ZoomIn() {}
void TViewerForm::ZoomOut() {}
void TViewerForm::ToggleNegativeRepresentation() {}
void TViewerForm::ToggleLatitudeWarning() {}
void TViewerForm::ToggleLevers() {}
void TViewerForm::ToggleRoiList() {}
void TViewerForm::ToggleMetaInfo() {}
void TViewerForm::OnSwitchFullScreenModeClick() {}
void TViewerForm::OnResizeWindowMenuItemClick(int) {}
void TViewerForm::OnShowSnrMaxMenuItemClick() {}
void TViewerForm::OnShowSnrMinMenuItemClick() {}
void TViewerForm::OnShowBothSnrsMenuItemClick() {}
void TViewerForm::OnShowNoSnrMenuItemClick() {}

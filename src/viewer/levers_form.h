// TLeversForm: the data-to-screen mapping window (black and white points,
// gamma, negative view, latitude warning, the optimisations).
#pragma once

#include "viewer/tool_window.h"

class TViewerForm;
class Registrator;
class QCheckBox;

class TLeversForm : public ToolWindow {
public:
    TLeversForm();

    TViewerForm* viewer = nullptr;
    // The remembered optimisation window (corners; UndefinedInt = unset).
    struct Window {
        int x0, y0, x1, y1;
    } optimize_window;

    void ImageChanged();
    void OptimizeFull();
    void OptimizeView();
    void OptimizeWindow(int x0, int y0, int x1, int y1);
    void ResetLevers();
    void SetBlackWhiteGamma(int black, int white, float gamma);
    void SetBlackPoint(int value);
    void SetWhitePoint(int value);
    void SetGamma(float value);
    void SetBlackWhite(int black, int white);
    // The black and white edits' values; false when either is not valid.
    bool GetBlackWhite(int* black, int* white) const;
    void SetNegativeRepresentation(bool on);
    void SetLatitudeWarning(bool on);
    void SavePlacement(Registrator* store);
    void LoadPlacement(Registrator* store);

    QCheckBox* NegativeCheckBox = nullptr;
    QCheckBox* LatitudeWarningCheckBox = nullptr;
};

extern TLeversForm* LeversForm;

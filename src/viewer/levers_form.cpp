/*
 * Builds a small tool window holding two check boxes, and keeps the corners of an optimisation
 * window. The corners start out as UndefinedInt, and OptimizeWindow overwrites all four exactly as
 * given, without ordering or checking them. GetBlackWhite returns false and leaves both outputs
 * untouched, so a caller must test its result before reading them.
 */
#include "viewer/levers_form.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "foundation/constants.h"

TLeversForm* LeversForm = nullptr;

TLeversForm::TLeversForm()
    : ToolWindow("Data to screen mapping", 569, 262), optimize_window{UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt} {
    setMinimumSize(585, 300);
    // The layout and both check boxes have this window as parent, so Qt deletes them with it.
    auto* layout = new QHBoxLayout(this);
    NegativeCheckBox = new QCheckBox(QStringLiteral("negative"), this);
    LatitudeWarningCheckBox = new QCheckBox(QStringLiteral("latitude warning"), this);
    layout->addWidget(NegativeCheckBox);
    layout->addWidget(LatitudeWarningCheckBox);
    layout->addStretch();
}

void TLeversForm::ImageChanged() {}
void TLeversForm::OptimizeFull() {}
void TLeversForm::OptimizeView() {}
void TLeversForm::OptimizeWindow(int x0, int y0, int x1, int y1) { optimize_window = {x0, y0, x1, y1}; }
void TLeversForm::ResetLevers() {}
void TLeversForm::SetBlackWhiteGamma(int, int, float) {}
void TLeversForm::SetBlackPoint(int) {}
void TLeversForm::SetWhitePoint(int) {}
void TLeversForm::SetGamma(float) {}
void TLeversForm::SetBlackWhite(int, int) {}
bool TLeversForm::GetBlackWhite(int*, int*) const { return false; }
void TLeversForm::SetNegativeRepresentation(bool) {}
void TLeversForm::SetLatitudeWarning(bool) {}
void TLeversForm::SavePlacement(Registrator*) {}
void TLeversForm::LoadPlacement(Registrator*) {}

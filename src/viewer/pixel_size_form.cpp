/*
 * Builds a two-row form with one float editor for the pixel size and one for SRb, both in
 * millimetres and both reachable as public members.
 */
#include "viewer/pixel_size_form.h"

#include <QFormLayout>

#include "controls/visual_editable_float.h"

TPixelSizeForm* PixelSizeForm = nullptr;

TPixelSizeForm::TPixelSizeForm() : ToolWindow("Pixelsize and SRb", 260, 90) {
    auto* layout = new QFormLayout(this);
    // The form is the Qt parent of both editors and deletes them with itself.
    PixelSize = new VisualEditableFloat(this);
    BasicSR = new VisualEditableFloat(this);
    layout->addRow(QStringLiteral("pixel size [mm]"), PixelSize);
    layout->addRow(QStringLiteral("SRb [mm]"), BasicSR);
}

void TPixelSizeForm::SavePlacement(Registrator*) {}

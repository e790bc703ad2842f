/*
 * A small crop window that stores the rectangle's four corners itself and hands them to the
 * overlay canvas while the cropping mouse mode is on. A replaced image clears the corners and
 * disables the button; closing the window runs on_close.
 */
#include "viewer/crop_form.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/constants.h"

// Starts null, and the constructor does not set it, so whoever creates the window must assign it.
TCropForm* CropForm = nullptr;

TCropForm::TCropForm() : ToolWindow("Crop", 240, 150), crop_window{UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt} {
    auto* layout = new QVBoxLayout(this);
    CropButton = new QPushButton(QStringLiteral("Crop"), this);
    CropButton->setEnabled(false);
    layout->addStretch();
    layout->addWidget(CropButton);
}

void TCropForm::ResetWindow() {
    crop_window = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    CropButton->setEnabled(false);
}

void TCropForm::UpdateLimits() {}

void TCropForm::ImageReplaced() {
    ResetWindow();
    UpdateLimits();
}

bool TCropForm::DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) {
    if (mode != viewer::MouseMode::Cropping) return false;
    canvas.DrawImageRect(crop_window.x0, crop_window.y0, crop_window.x1, crop_window.y1);
    return true;
}

void TCropForm::SetWindow(int x0, int y0, int x1, int y1) { crop_window = {x0, y0, x1, y1}; }

void TCropForm::SavePlacement(Registrator*) {}

void TCropForm::closeEvent(QCloseEvent* event) {
    // Accepted before the callback runs, so the window closes even if on_close throws.
    event->accept();
    try {
        if (on_close) on_close();
    } catch (...) {
        // Mode 2 always exists; nothing may cross the event loop.
    }
}

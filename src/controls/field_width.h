// The width an edit field needs to show a sample text in full, in the field's
// own font and with the frame and margins its style gives it, so a window
// lays out from the font it really has.
#pragma once

#include <QString>

class QLineEdit;

int FieldWidthFor(const QLineEdit& edit, const QString& sample);

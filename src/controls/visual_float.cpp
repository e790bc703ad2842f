/*
 * Shows a float as a plain text label; changed resolutions or UndefinedText take effect only at
 * the next SetValue or Clear.
 */
#include "controls/visual_float.h"

#include "controls/visual_float_caption.h"
#include "foundation/constants.h"
#include "platform/ui_locale.h"

VisualFloat::VisualFloat(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    Clear();
}

void VisualFloat::SetValue(float v) {
    Value = v;
    setText(QString::fromStdString(
        controls::VisualFloatCaption(v, RelativeResolution, Resolution, UndefinedText, platform::UiDecimalSeparator())));
    update();
}

void VisualFloat::Clear() { SetValue(UndefinedFloat); }

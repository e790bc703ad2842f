/*
 * Computes how wide a line edit must be to show a sample text in its own font, adding up text,
 * margins and cursor room and letting the widget's style add its frame.
 */
#include "controls/field_width.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

int FieldWidthFor(const QLineEdit& edit, const QString& sample) {
    // A line edit keeps two pixels beside its text and one for the cursor.
    constexpr int kTextMargins = 2 * 2 + 1;
    const QFontMetrics metrics = edit.fontMetrics();
    const QMargins text = edit.textMargins();
    const QMargins contents = edit.contentsMargins();
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // Without a frame the line width is 0, so the style is not told of a border that is not drawn.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QSize inner(metrics.horizontalAdvance(sample) + kTextMargins + text.left() + text.right() + contents.left() +
                          contents.right(),
                      metrics.height());
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, &edit).width();
}

/*
 * Builds the block of six integer edits for a window's two axes and applies clearing and showing
 * to all of them through RangeEditWidgets::All(). The edits and labels are children of parent,
 * which deletes them, so the returned pointers must not be used after it is gone.
 */
#include "controls/range_edit_grid.h"

#include <QGridLayout>
#include <QLabel>
#include <QString>

namespace controls {

namespace {

VisualEditableInt* NewEdit(QWidget& parent) {
    auto* e = new VisualEditableInt(&parent);
    // Set before Loaded(), which picks the horizontal size policy by whether there is a text
    // limit.
    e->setMaxLength(7);
    e->Loaded();
    return e;
}

}  // namespace

RangeEditWidgets AddRangeEdits(QWidget& parent, QGridLayout& grid, const QString& x_caption,
                               const QString& y_caption) {
    grid.addWidget(new QLabel(QStringLiteral("start"), &parent), 0, 1);
    grid.addWidget(new QLabel(QStringLiteral("size"), &parent), 0, 2);
    grid.addWidget(new QLabel(QStringLiteral("end"), &parent), 0, 3);
    grid.addWidget(new QLabel(x_caption, &parent), 1, 0);
    grid.addWidget(new QLabel(y_caption, &parent), 2, 0);
    RangeEditWidgets e;
    e.x_start = NewEdit(parent);
    e.x_size = NewEdit(parent);
    e.x_end = NewEdit(parent);
    e.y_start = NewEdit(parent);
    e.y_size = NewEdit(parent);
    e.y_end = NewEdit(parent);
    grid.addWidget(e.x_start, 1, 1);
    grid.addWidget(e.x_size, 1, 2);
    grid.addWidget(e.x_end, 1, 3);
    grid.addWidget(e.y_start, 2, 1);
    grid.addWidget(e.y_size, 2, 2);
    grid.addWidget(e.y_end, 2, 3);
    return e;
}

void ClearRangeEditExits(const RangeEditWidgets& edits) {
    for (VisualEditableInt* e : edits.All()) e->OnExit = nullptr;
}

// Needed after values were written straight into the models, as LinkRangeEdits does.
void ShowRangeEdits(const RangeEditWidgets& edits) {
    for (VisualEditableInt* e : edits.All()) e->UpdateText();
}

}  // namespace controls

/*
 * Lays out a fixed-size window at hard-coded pixel positions and funnels both ways of stopping
 * into one flag. The constructor creates the child widgets as public pointers, which stay owned by
 * the window. Nothing here halts the operation: the flag is only ever set, and it takes effect
 * when a caller reads it.
 */
#include "services/progress_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "platform/qt_dialog_service.h"

namespace {

QLabel* MakeLabel(QWidget* parent, int x, int y, int w, int h, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setGeometry(x, y, w, h);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    // Keeps markup characters in a line from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TProgressWindow::TProgressWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Action in progress"));
    setFixedSize(410, 105);
    platform::KeepAboveToolWindows(*this);
    Infoline1 = MakeLabel(this, 10, 10, 391, 16, Qt::AlignLeft);
    Infoline2 = MakeLabel(this, 10, 30, 391, 16, Qt::AlignRight);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(10, 52, 391, 18);
    // QProgressBar ignores values outside this range, so a larger position must be clamped by the
    // caller.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressInfo = MakeLabel(this, 10, 80, 317, 16, Qt::AlignHCenter);
    InterruptButton = new QPushButton(QStringLiteral("Interrupt"), this);
    InterruptButton->setGeometry(334, 77, 66, 23);
    QObject::connect(InterruptButton, &QPushButton::clicked, this, [this] { OnInterrupt(); });
}

void TProgressWindow::OnInterrupt() { interrupted = true; }

void TProgressWindow::closeEvent(QCloseEvent* event) {
    interrupted = true;
    // Accepting only hides the window, since the constructor requests no delete-on-close.
    event->accept();
}

void TProgressWindow::CentreOnOwner() {
    QRect area;
    if (QWidget* owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty()) return;
    // For a 1000 x 800 area at the origin the centre is (499, 399), giving (294, 347).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

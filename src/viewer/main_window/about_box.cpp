/*
 * Builds the About dialog once, in its constructor: first the widgets, then the layout that stacks
 * them, then a fixed size computed from that layout, and last the logo scaled to the final width.
 * The order matters because each stage measures the result of the one before. The usage line is
 * composed by a static function that needs only a store, so it can be had without a dialog.
 */
#include "viewer/main_window/about_box.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/program_identity.h"
#include "platform/qt_dialog_service.h"
#include "services/registrator.h"
#include "viewer/widgets/whole_text.h"

std::string TAboutBox::StatsText(Registrator* store) {
    // Both counters start at 0 because a null store skips the fetches; the text then ends in "0 /
    // 0".
    int starts = 0, opens = 0;
    if (store) {
        store->FetchInt("application_starts_counter", &starts);
        store->FetchInt("image_opens_counter", &opens);
    }
    return std::string(ProductName) + " local executions / image loads: " + std::to_string(starts) + " / " +
           std::to_string(opens);
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(ProductName));
    platform::KeepAboveToolWindows(*this);
    // The layout and the widgets have this dialog as parent, so Qt deletes them with it and the
    // member pointers own nothing.
    auto* layout = new QVBoxLayout(this);
    ProgramNameLabel = new QLabel(QString::fromUtf8(ProductName), this);
    // font() gives the label's font by value, so changes to the copy show only after setFont.
    QFont big = ProgramNameLabel->font();
    big.setPixelSize(35);
    big.setBold(true);
    big.setItalic(true);
    ProgramNameLabel->setFont(big);
    ProgramNameLabel->setAlignment(Qt::AlignCenter);
    EditionID = new QLabel(QString::fromUtf8(VersionText), this);
    QFont bold = EditionID->font();
    bold.setBold(true);
    EditionID->setFont(bold);
    EditionID->setAlignment(Qt::AlignCenter);
    LogoImage = new QLabel(this);
    LogoImage->setAlignment(Qt::AlignCenter);
    constexpr int kLogoHeight = 32;
    // The strip gets its height before the layout is measured, so room for the logo is reserved
    // although the picture is set later.
    LogoImage->setFixedHeight(kLogoHeight);
    InfoMemo = new QPlainTextEdit(this);
    InfoMemo->setReadOnly(true);
    InfoMemo->setFrameStyle(QFrame::NoFrame);
    const QString name = QStringLiteral("\"") + QString::fromUtf8(ProductName) + QStringLiteral("\"");
    InfoMemo->setPlainText(
        name + QStringLiteral(" is not yet another image viewer. It is not meant for quick slide shows\n"
                              "or for browsing through image directories, but for detailed viewing,\n"
                              "careful analysis and documentation of 16-bit grey-level images and for\n"
                              "image-based measurements. Some image processing and digital detector\n"
                              "calibration and correction are included to assist this purpose.\n\n") +
        name + QStringLiteral(" is developed by the Quabe imaging group\n"
                              "(https://quabe.example) as its reference software\n"
                              "for the analysis of radiographic non-destructive-testing images.\n"
                              "Contributions and reports are welcome.\n\n"
                              "Updates and recent information: https://quabe.example/vuma"));
    StatsLabel = new QLabel(QString::fromStdString(StatsText(AppRegistrator)), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ProgramNameLabel);
    layout->addWidget(EditionID);
    layout->addWidget(LogoImage);
    // The stretch factor of 1 gives spare height to the text rather than to the labels or the
    // button.
    layout->addWidget(InfoMemo, 1);
    layout->addWidget(StatsLabel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The box is as large as its texts need in the font it has (at least as
    // designed), and keeps that size.
    ShowWholeText(*InfoMemo);
    // expandedTo takes the larger value for width and height separately. With a layout minimum of
    // 400 x 350 and a caption width of 500, the box becomes 500 x 350; the caption's height of 0
    // never counts.
    setFixedSize(layout->totalMinimumSize().expandedTo(QSize(456, 308)).expandedTo(QSize(CaptionWidth(*this), 0)));
    {
        // The logo fills the picture's strip across the box, whole and undistorted.
        const QMargins m = layout->contentsMargins();
        // width() is final only after setFixedSize above; taken earlier, the logo would be scaled
        // for a different box.
        const QSize area(width() - m.left() - m.right(), kLogoHeight);
        LogoImage->setPixmap(
            QPixmap(QStringLiteral(":/images/logo.png")).scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Moves the keyboard focus to the button, so that it does not start in the read-only text.
    OKButton->setFocus();
}

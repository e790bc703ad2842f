// The legibility check finds each kind of unreadable text in a small window
// made for it, and nothing in a window laid out by its layouts.
#include "support/window_legibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

using testing_support::LegibilityOptions;
using testing_support::LegibilityProblems;
using testing_support::ScrollingProblems;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A window of the given parts, shown and laid out.
struct Window {
    // Calls make to fill the window, then shows it and resizes it, in that order. The check needs
    // a shown window, and adjustSize can take its size from the finished layout once every part is
    // in place. The parts that make creates belong to widget and are deleted with it.
    explicit Window(const std::function<void(QWidget&, QVBoxLayout&)>& make) {
        auto* layout = new QVBoxLayout(&widget);
        make(widget, *layout);
        widget.show();
        widget.adjustSize();
    }
    QWidget widget;
};

TEST(WindowLegibility, AWindowLaidOutByItsLayoutsHasNoProblems) {
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Value")});
    // The model takes ownership of the item. It is declared before the window, so it is destroyed
    // after the view that reads it.
    model.setItem(0, 1, new QStandardItem(QStringLiteral("6.52 +/- 0.41 mm")));
    // Set inside the lambda, which captures by reference, because the options passed to the check
    // below need the view's address.
    QTableView* table = nullptr;
    Window w([&](QWidget& parent, QVBoxLayout& layout) {
        parent.setWindowTitle(QStringLiteral("Tool"));
        auto* row = new QHBoxLayout();
        layout.addLayout(row);
        row->addWidget(new QLabel(QStringLiteral("Start (x,y):"), &parent));
        row->addWidget(new QCheckBox(QStringLiteral("1st derivative"), &parent));
        row->addWidget(new QPushButton(QStringLiteral("Calibrate Pixel Size"), &parent));
        auto* combo = new QComboBox(&parent);
        combo->addItems({QStringLiteral("manual measurements"), QStringLiteral("outer diameter (outer-outer walls)")});
        row->addWidget(combo);
        auto* group = new QGroupBox(QStringLiteral("Pixel size"), &parent);
        // A layout constructed with a widget installs itself there, so group->layout() on the next
        // line returns this one and the group owns it.
        new QVBoxLayout(group);
        group->layout()->addWidget(new QLabel(QStringLiteral("The instruction, wrapped over a few lines of text "
                                                             "when the window is narrower than it."),
                                              group));
        // The label just added is the group's first item, which makes the cast valid. Without word
        // wrap its whole sentence on one line would set the least width of the window.
        static_cast<QLabel*>(group->layout()->itemAt(0)->widget())->setWordWrap(true);
        layout.addWidget(group);
        table = new QTableView(&parent);
        table->setModel(&model);
        // Must come before the minimum width is set: length() is the sum of the column widths, and
        // would otherwise still count the widths from before the fit.
        table->resizeColumnsToContents();
        table->setMinimumWidth(table->horizontalHeader()->length() + 40);
        layout.addWidget(table);
    });
    // Both columns are asked for. Column 0 and the whole of row 1 hold no item, so the empty
    // result also covers cells without text.
    EXPECT_THAT(LegibilityProblems(w.widget, {.cells = {{table, {0, 1}}}}), IsEmpty());
}

// Each window breaks one rule; the check names the widget and what is wrong.
struct Case {
    const char* name;
    // Same signature as the parameter of Window's constructor, to which it is passed unchanged.
    std::function<void(QWidget&, QVBoxLayout&)> make;
    // A part of the one line expected, not the whole: pixel counts depend on the font and stay out
    // of it.
    const char* problem;
};

// The test accepts exactly one problem per window, so a new case must break one rule and keep all
// others: texts outside the tested part have to fit, and the window must stay within the default
// screen of 1066 x 666.
const Case kCases[] = {
    {"a label narrower than its text",
     [](QWidget& p, QVBoxLayout& l) {
         auto* label = new QLabel(QStringLiteral("median:"), &p);
         // The width comes from the label's own font, so the case holds with whatever font the
         // platform picks: room for "medi" is too little for "median:" everywhere.
         label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("medi")));
         l.addWidget(label);
     },
     "QLabel \"median:\": text needs"},
    {"a word-wrapped label shorter than its lines",
     [](QWidget& p, QVBoxLayout& l) {
         auto* label = new QLabel(QStringLiteral("one two three four five six seven eight nine ten"), &p);
         label->setWordWrap(true);
         // Room for three short words across but for one line down. The ten words wrap onto
         // several lines, so the height is what falls short, and the expected text is "px high".
         label->setFixedSize(label->fontMetrics().horizontalAdvance(QStringLiteral("one two three")),
                             label->fontMetrics().height());
         l.addWidget(label);
     },
     "px high"},
    {"a check box narrower than its caption",
     [](QWidget& p, QVBoxLayout& l) {
         auto* box = new QCheckBox(QStringLiteral("Spectrum magnitude"), &p);
         // The full width of the text is still too little, because the check box's indicator and
         // the gap beside it take their share. A check that compared the text with the whole
         // widget would miss this.
         box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("Spectrum magnitude")));
         l.addWidget(box);
     },
     "QCheckBox \"Spectrum magnitude\": text needs"},
    {"a push button narrower than its caption",
     [](QWidget& p, QVBoxLayout& l) {
         auto* b = new QPushButton(QStringLiteral("Calibrate Pixel Size"), &p);
         b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Calibrate Pixel")));
         l.addWidget(b);
     },
     "QPushButton \"Calibrate Pixel Size\": text needs"},
    {"a combo box narrower than its current item",
     [](QWidget& p, QVBoxLayout& l) {
         auto* c = new QComboBox(&p);
         c->addItem(QStringLiteral("manual measurements"));
         // The single item is both the current and the longest one. As one line is accepted, the
         // check has to report it once, as the current item.
         c->setFixedWidth(c->fontMetrics().horizontalAdvance(QStringLiteral("manual m")) + 20);
         l.addWidget(c);
     },
     "QComboBox \"manual measurements\": current item needs"},
    {"a combo box narrower than a longer item",
     [](QWidget& p, QVBoxLayout& l) {
         auto* c = new QComboBox(&p);
         c->addItems({QStringLiteral("zero"), QStringLiteral("wall thickness (pipe inner-outer walls)")});
         // The first item added to an empty combo box becomes the current one, so "zero" is shown
         // and fits with 40 px to spare. The second item, not shown until chosen, is the one that
         // must be reported.
         c->setFixedWidth(c->fontMetrics().horizontalAdvance(QStringLiteral("zero")) + 40);
         l.addWidget(c);
     },
     "longest item needs"},
    {"a group box narrower than its title",
     [](QWidget& p, QVBoxLayout& l) {
         auto* g = new QGroupBox(QStringLiteral("Accept remote commands"), &p);
         g->setFixedWidth(g->fontMetrics().horizontalAdvance(QStringLiteral("Accept")));
         l.addWidget(g);
     },
     "QGroupBox \"Accept remote commands\": title needs"},
    {"a label placed out of its window",
     [](QWidget& p, QVBoxLayout&) {
         // With nothing in the layout, the window settles at this minimum of 200 x 60.
         p.setMinimumSize(200, 60);
         auto* label = new QLabel(QStringLiteral("OSD"), &p);
         // The label is not added to the layout, which would move it back inside. Its right edge
         // lies at 180 + 60 = 240, 40 px past the window's 200; downwards 10 + 20 = 30 stays
         // within 60.
         label->setGeometry(180, 10, 60, 20);
     },
     "reaches out of its parent"},
    {"black on black by palette",
     [](QWidget& p, QVBoxLayout& l) {
         auto* panel = new QWidget(&p);
         // A child widget does not fill its own background by default; without this the black of
         // the palette would not be painted.
         panel->setAutoFillBackground(true);
         QPalette black = panel->palette();
         black.setColor(QPalette::Window, Qt::black);
         panel->setPalette(black);
         auto* inner = new QVBoxLayout(panel);
         auto* label = new QLabel(QStringLiteral("Width:"), panel);
         QPalette text = label->palette();
         // 10 is 0x0a, hence #0a0a0a in the expected text. The colour is near the background's
         // black but not equal to it, so a test for equal colours would not find it.
         text.setColor(QPalette::WindowText, QColor(10, 10, 10));
         label->setPalette(text);
         inner->addWidget(label);
         l.addWidget(panel);
     },
     "QLabel \"Width:\": foreground #0a0a0a on background #000000"},
    {"a style sheet colour on its parent's background",
     [](QWidget& p, QVBoxLayout& l) {
         auto* label = new QLabel(QStringLiteral("max:"), &p);
         // The background is left out of the expected text, since it comes from the platform's
         // default palette.
         label->setStyleSheet(QStringLiteral("color: #f0f0f0"));
         l.addWidget(label);
     },
     "QLabel \"max:\": foreground #f0f0f0"},
    {"a window that paints no background",
     [](QWidget& p, QVBoxLayout& l) {
         // The attribute tells Qt that the widget paints all of its pixels itself, so Qt does not
         // fill the background first. A plain QWidget draws nothing, which leaves the area behind
         // the check box unpainted.
         p.setAttribute(Qt::WA_OpaquePaintEvent);
         l.addWidget(new QCheckBox(QStringLiteral("Detrend"), &p));
     },
     "QCheckBox \"Detrend\": nothing paints the background behind it"},
    {"a window larger than the smallest screen",
     [](QWidget& p, QVBoxLayout& l) {
         auto* label = new QLabel(QStringLiteral("wide"), &p);
         // 1200 is more than the default screen_width of 1066 even before the frame is added.
         label->setMinimumWidth(1200);
         l.addWidget(label);
     },
     "needs at least"},
    {"a caption longer than the title bar",
     [](QWidget& p, QVBoxLayout& l) {
         p.setWindowTitle(QStringLiteral("Bessel band pass FFT filter with a long caption"));
         l.addWidget(new QLabel(QStringLiteral("x"), &p));
         // Of 160 px the default title_buttons_width takes 100, which leaves 60 for the long
         // caption. The label is a single letter so that it still fits.
         p.setFixedWidth(160);
     },
     "caption needs"},
};

TEST(WindowLegibility, EachUnreadableTextIsNamed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Window w(c.make);
        // ElementsAre with one matcher fails on a second line as well as on none, so a false alarm
        // about another part of the window is caught too.
        EXPECT_THAT(LegibilityProblems(w.widget), ElementsAre(HasSubstr(c.problem)));
    }
}

TEST(WindowLegibility, CellsOfTheColumnsAskedForFitTheirColumn) {
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("ROI 1")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("6.52 +/- 0.41 mm")));
    QTableView* table = nullptr;
    Window w([&](QWidget& parent, QVBoxLayout& layout) {
        table = new QTableView(&parent);
        table->setModel(&model);
        // Wide enough for "6.52 +/- 0" but not for the rest, "0.41 mm". The header "Value" is
        // shorter and still fits, as the first expectation below requires.
        table->setColumnWidth(1, table->fontMetrics().horizontalAdvance(QStringLiteral("6.52 +/- 0")));
        // Column 1 is the last one; stretched, it would take the rest of the view's width and undo
        // the narrow width just set.
        table->horizontalHeader()->setStretchLastSection(false);
        layout.addWidget(table);
    });
    EXPECT_THAT(LegibilityProblems(w.widget), IsEmpty()) << "cells are checked only when asked for";
    EXPECT_THAT(LegibilityProblems(w.widget, {.cells = {{table, {1}}}}),
                ElementsAre(HasSubstr("row 0 column 1: 6.52 +/- 0.41 mm\": cell needs")));
    // The same view with the narrow column not listed: "ROI 1" fits column 0, so nothing is
    // reported for column 1.
    EXPECT_THAT(LegibilityProblems(w.widget, {.cells = {{table, {0}}}}), IsEmpty());
}

TEST(WindowLegibility, AWindowNotShownIsAProblem) {
    QWidget hidden;
    EXPECT_THAT(LegibilityProblems(hidden), ElementsAre(HasSubstr("not shown")));
}

// A memo or list too small for its text is named; one that holds it whole is not.
TEST(WindowLegibility, MemosAndListsThatWouldScrollAreNamed) {
    const QString line = QStringLiteral("one line of a memo that is not short");
    struct ScrollCase {
        const char* name;
        // True builds a QPlainTextEdit, false a QListWidget; wrap is read for memos alone.
        bool memo;
        bool wrap;
        QSize size;  // {0, 0}: large enough
        // Part of an expected line, or nullptr when no problem may be reported.
        const char* problem;
    };
    // "memo too narrow" and "memo wrapping" share text and size and differ in wrap: without it a
    // line runs past the 60 px and the memo scrolls across, with it the line is broken instead.
    const ScrollCase cases[] = {
        {"memo large enough", true, false, {0, 0}, nullptr},
        {"memo too low", true, false, {900, 30}, "scrolls down"},
        {"memo too narrow", true, false, {60, 300}, "scrolls across"},
        {"memo wrapping", true, true, {60, 300}, "wraps \"one line"},
        {"list large enough", false, false, {0, 0}, nullptr},
        {"list too low", false, false, {200, 30}, "scrolls down"},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QAbstractScrollArea* area = nullptr;
        if (c.memo) {
            auto* memo = new QPlainTextEdit(&window);
            memo->setPlainText(line + QStringLiteral("\n") + line + QStringLiteral("\n") + line);
            memo->setLineWrapMode(c.wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            area = memo;
        } else {
            auto* list = new QListWidget(&window);
            for (int i = 0; i < 8; ++i) list->addItem(QStringLiteral("item %1").arg(i));
            area = list;
        }
        // QSize::isEmpty is true when a side is 0 or less, so {0, 0} becomes 900 x 400.
        area->setFixedSize(c.size.isEmpty() ? QSize(900, 400) : c.size);
        layout->addWidget(area);
        window.show();
        // Contains rather than ElementsAre, since one area may fail in two ways: lines broken at
        // 60 px can also make the memo too tall for its height.
        if (c.problem)
            EXPECT_THAT(ScrollingProblems(window), testing::Contains(HasSubstr(c.problem)));
        else
            EXPECT_THAT(ScrollingProblems(window), IsEmpty());
    }
}

}  // namespace

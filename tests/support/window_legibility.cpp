/*
 * Judges whether the texts of a shown window can be read, and returns each fault as a line that
 * names the widget. A Checker pictures the window when it is made, then looks at the caption, the
 * least size, the visible children by widget class, and the view columns named in the options. For
 * labels, buttons and line edits it asks in turn whether the text fits, stays inside its parents,
 * and stands out in the palette and then in the pixels. ScrollingProblems() works apart from this
 * and finds memos and lists that do not show their whole contents.
 */
#include "support/window_legibility.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

namespace testing_support {

namespace {

// Below this ratio of relative luminances (1 for equal colours, 21 for black
// on white) a text cannot be told from what lies behind it. The style's
// disabled grey on its window colour is about 1.6.
constexpr double kLeastContrast = 1.4;

// Converted to RGB first, since a QColor may hold another colour model. The lambda undoes the sRGB
// curve, and the weights add up to 1, so black gives 0 and white 1.
double Luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    c = c.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter. The 0.05 keeps the division finite for black:
// white on black gives 1.05 / 0.05 = 21, equal colours give 1.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Keeps a problem on one line and short. The length is taken after the line breaks are replaced:
// 61 characters become 57 and three dots.
QString Shown(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return t.size() > 60 ? t.left(57) + QStringLiteral("...") : t;
}

// Gives, for example, QLabel sizeLabel "Size:"; an empty object name or text is left out, so a
// nameless widget without text is just its class.
std::string Name(const QWidget* w, const QString& text) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QStringLiteral(" ") + w->objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"") + Shown(text) + QStringLiteral("\"");
    return name.toStdString();
}

// An enabled widget is judged by its active colours whether or not its window has the focus.
QPalette::ColorGroup Group(const QWidget* w) { return w->isEnabled() ? QPalette::Active : QPalette::Disabled; }

// The colour a widget's text is drawn on when the widget itself paints no
// background there: the nearest of it and its parents that fills its own.
QColor BackgroundBehind(const QWidget* w, const QWidget& window) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const bool styled = p->testAttribute(Qt::WA_StyledBackground) && !p->styleSheet().isEmpty();
        // The climb ends at the checked window at the latest. The colour takes its role from the
        // widget that fills, but its enabled or disabled group from w, where the climb began.
        if (p->autoFillBackground() || styled || p->isWindow() || p == &window)
            return p->palette().color(Group(w), p->backgroundRole());
    }
    return w->palette().color(Group(w), QPalette::Window);
}

// The window drawn twice, once on black and once on white: where the two
// differ, nothing paints the background.
struct Rendered {
    QImage on_black, on_white;
    qreal ratio = 1;
};

Rendered Render(const QWidget& window) {
    Rendered r;
    r.ratio = window.devicePixelRatioF();
    // The images are in device pixels: at a ratio of 2 a window of 300 x 200 needs 600 x 400.
    // Setting the ratio on the image lets render() go on in the window's own coordinates.
    const QSize size = window.size() * r.ratio;
    for (auto [image, fill] : {std::pair{&r.on_black, Qt::black}, std::pair{&r.on_white, Qt::white}}) {
        *image = QImage(size, QImage::Format_RGB32);
        image->setDevicePixelRatio(r.ratio);
        image->fill(fill);
        // QWidget::render() is not const, though callers hand the window over as const.
        const_cast<QWidget&>(window).render(image);
    }
    return r;
}

class Checker {
public:
    // The pictures are taken here, not in Run(), so the window must already be shown and must not
    // change in between, or geometry and pixels would disagree. Window and options are kept by
    // reference and have to outlive the checker.
    Checker(const QWidget& window, const LegibilityOptions& options)
        : window_(window), options_(options), rendered_(Render(window)) {}

    std::vector<std::string> problems;

    void Run() {
        if (!window_.isVisible()) {
            problems.push_back(Name(&window_, window_.windowTitle()) + ": not shown, so not laid out");
            return;
        }
        if (options_.check_caption) CheckCaption();
        // A screen width of 0 turns this check off.
        if (options_.screen_width > 0) CheckScreen();
        QList<QWidget*> widgets = window_.findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // Leaves out what sits on a hidden page, and child dialogs, which findChildren()
            // returns too but which are windows with a frame and coordinates of their own.
            if (!w->isVisibleTo(&window_) || w->isWindow()) continue;
            Check(w);
        }
        for (const LegibilityOptions::Columns& c : options_.cells) CheckCells(c);
    }

private:
    void Add(const QWidget* w, const QString& text, const std::string& what) {
        problems.push_back(Name(w, text) + ": " + what);
    }

    void CheckCaption() {
        QString title = window_.windowTitle();
        // Qt's placeholder for the modified mark; it does not appear in the title bar as written,
        // so it must not count towards the width.
        title.remove(QStringLiteral("[*]"));
        if (title.isEmpty()) return;
        // The title bar is not a widget that could be asked, so the application font in bold
        // stands in for its font. With 180 px of title, a window 250 px wide and 80 px of buttons,
        // the room is 170 and the caption is reported.
        QFont font = QApplication::font();
        font.setBold(true);
        const int needed = QFontMetrics(font).horizontalAdvance(title);
        const int room = window_.width() - options_.title_buttons_width;
        if (needed > room)
            Add(&window_, title,
                "caption needs " + std::to_string(needed) + " px, the title bar shows " + std::to_string(room));
    }

    void CheckScreen() {
        // Until a window manager frames the window, its frame is a guess:
        // a title bar and thin borders.
        const QSize frame(8, 32);
        // The larger of the two minimums counts in each direction: a minimum size of 400 x 100 and
        // a layout needing 380 x 300 give 400 x 300, or 408 x 332 with the frame.
        QSize least = window_.minimumSize();
        if (window_.layout()) least = least.expandedTo(window_.layout()->totalMinimumSize());
        least += frame;
        if (least.width() > options_.screen_width || least.height() > options_.screen_height)
            Add(&window_, window_.windowTitle(),
                "needs at least " + std::to_string(least.width()) + " x " + std::to_string(least.height()) +
                    " with its frame, the screen holds " + std::to_string(options_.screen_width) + " x " +
                    std::to_string(options_.screen_height));
    }

    // Height is reported only when the width fits, so a text brings one size problem at the most.
    // A text exactly as large as its room fits.
    void Fits(const QWidget* w, const QString& text, QSize needed, QSize room) {
        if (needed.width() > room.width())
            Add(w, text, "text needs " + std::to_string(needed.width()) + " px wide, has " +
                             std::to_string(room.width()));
        else if (needed.height() > room.height())
            Add(w, text, "text needs " + std::to_string(needed.height()) + " px high, has " +
                             std::to_string(room.height()));
    }

    // A widget is cut where it reaches out of a parent (scrolled contents aside).
    void Inside(const QWidget* w, const QString& text) {
        // Each step compares a widget with its direct parent, since geometry() is in the parent's
        // coordinates. A widget inside its parent may still be cut farther up, when the parent
        // itself reaches out, hence the climb to the window. The first overlap found ends it.
        for (const QWidget* c = w; c != &window_ && c->parentWidget(); c = c->parentWidget()) {
            const QWidget* p = c->parentWidget();
            // Here p is the viewport of a scroll area: what lies beyond it can be scrolled to, so
            // neither this step nor the parents above are compared.
            if (p->parentWidget() && qobject_cast<const QAbstractScrollArea*>(p->parentWidget())) return;
            if (!p->rect().contains(c->geometry())) {
                Add(w, text, "reaches out of its parent " + Name(p, {}));
                return;
            }
        }
    }

    // The palette is compared first, and the pixels are looked at only when it passes, so one bad
    // colour pair is not reported twice.
    void Colours(const QWidget* w, const QString& text, QPalette::ColorRole fore, QColor back, QRect area) {
        const QColor fg = w->palette().color(Group(w), fore);
        if (Contrast(fg, back) < kLeastContrast)
            Add(w, text, "foreground " + fg.name().toStdString() + " on background " + back.name().toStdString());
        else
            Drawn(w, text, area);
    }

    // As rendered: the text's area has a background someone paints and ink apart from it.
    void Drawn(const QWidget* w, const QString& text, QRect area) {
        // From the widget's coordinates to the window's, clipped to the window. A text wholly
        // outside has no pixels to judge and is left to Inside().
        area = QRect(w->mapTo(&window_, area.topLeft()), area.size()).intersected(window_.rect());
        if (area.isEmpty()) return;
        // From window coordinates to image pixels: at a ratio of 1.5 an area starting at 10 and 20
        // wide starts at pixel 15 and is 30 wide.
        const QRect px(QPoint(int(area.left() * rendered_.ratio), int(area.top() * rendered_.ratio)),
                       area.size() * rendered_.ratio);
        std::map<QRgb, int> counts;
        bool unpainted = false;
        for (int y = px.top(); y <= px.bottom() && y < rendered_.on_white.height(); ++y) {
            for (int x = px.left(); x <= px.right() && x < rendered_.on_white.width(); ++x) {
                const QRgb c = rendered_.on_white.pixel(x, y);
                // A single differing pixel is enough, and a half-transparent one differs too.
                if (c != rendered_.on_black.pixel(x, y)) unpainted = true;
                ++counts[c];
            }
        }
        // Stops before the contrast is judged, since the white fill would otherwise be taken for a
        // background.
        if (unpainted) {
            Add(w, text, "nothing paints the background behind it");
            return;
        }
        // The colour found most often is taken as the background, on the ground that letters cover
        // less of their area than what lies behind them.
        const QRgb back =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        double most = 1;
        // The pixel farthest from the background stands for the ink, so the paler edges of
        // smoothed letters do no harm. An area of one colour stays at 1 and is reported, which
        // also catches a text that was not drawn at all.
        for (const auto& [c, n] : counts) most = std::max(most, Contrast(QColor(c), QColor(back)));
        if (most < kLeastContrast)
            Add(w, text, "drawn without contrast to " + QColor(back).name().toStdString());
    }

    // The first class that matches decides, and the casts accept subclasses, so a class derived
    // from QLabel is checked as a label. Widgets of other classes pass without a check.
    void Check(const QWidget* w) {
        if (auto* l = qobject_cast<const QLabel*>(w)) return CheckLabel(l);
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) return CheckButton(b);
        if (auto* g = qobject_cast<const QGroupBox*>(w)) return CheckGroupBox(g);
        if (auto* c = qobject_cast<const QComboBox*>(w)) return CheckComboBox(c);
        if (auto* h = qobject_cast<const QHeaderView*>(w)) return CheckHeader(h);
        if (auto* e = qobject_cast<const QLineEdit*>(w)) return CheckLineEdit(e);
    }

    void CheckLabel(const QLabel* l) {
        const QString text = l->text();
        if (text.trimmed().isEmpty()) return;  // blanks that hold a place
        QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        int indent = l->indent();
        // A negative indent leaves the choice to Qt: half the width of an x in a framed label,
        // otherwise none. With an x 8 px wide, a framed label with 100 px of room keeps 96 for its
        // text.
        if (indent < 0) indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        room.setWidth(room.width() - indent);
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize needed;
        // Font metrics know neither markup nor wrapping to a given width, so such texts are laid
        // out in a document with the label's font.
        if (rich || l->wordWrap()) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            // The document's default margin would be counted as part of the text.
            doc.setDocumentMargin(0);
            if (rich)
                doc.setHtml(text);
            else
                doc.setPlainText(text);
            // With the width fixed, the lines break to the label's room, so a text that is too
            // long shows up as too high.
            if (l->wordWrap()) doc.setTextWidth(room.width());
            // Rounded up, so that a text of 20.2 px does not pass as fitting into 20.
            needed = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
        } else {
            int flags = Qt::TextExpandTabs;
            // An ampersand marks a shortcut only in a label with a buddy and takes no width there;
            // without a buddy it is drawn and must be measured.
            if (l->buddy()) flags |= Qt::TextShowMnemonic;
            needed = l->fontMetrics().size(flags, text);
        }
        Fits(l, text, needed, room.size());
        Inside(l, text);
        // A label that fills its own background is judged on that; for another the search starts
        // at its parent.
        const QColor back = l->autoFillBackground() ? l->palette().color(Group(l), l->backgroundRole())
                                                    : BackgroundBehind(l->parentWidget(), window_);
        Colours(l, text, l->foregroundRole(), back, l->contentsRect());
    }

    // The style's margins around contents of a given size, found by asking
    // for wide contents (push buttons have a least width besides).
    static int Margins(const QWidget* w, QStyle::ContentsType type, const QStyleOption& opt, int height) {
        // 1000 lies well above a button's least width, so the difference is the margins alone: an
        // answer of 1012 means 12.
        return w->style()->sizeFromContents(type, &opt, QSize(1000, height), w).width() - 1000;
    }

    void CheckButton(const QAbstractButton* b) {
        const QString text = b->text();
        if (text.isEmpty()) return;
        const QSize t = b->fontMetrics().size(Qt::TextShowMnemonic, text);
        // An icon adds its width and 4 px beside it: 20 px for an icon of 16.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        int needed = 0;
        QRect area = b->rect();
        QPalette::ColorRole fore = QPalette::ButtonText;
        QColor back = b->palette().color(Group(b), QPalette::Button);
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = text;
            const bool check = qobject_cast<const QCheckBox*>(b) != nullptr;
            // The style adds the indicator and its spacing to the size of text and icon, so the
            // result can be compared with the whole widget.
            needed = b->style()
                         ->sizeFromContents(check ? QStyle::CT_CheckBox : QStyle::CT_RadioButton, &opt,
                                            QSize(t.width() + icon, t.height()), b)
                         .width();
            opt.rect = b->rect();
            // Only the part beside the indicator is looked at in the pixels; the indicator's own
            // ink would otherwise lend contrast to a text that has none.
            area = b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                              &opt, b);
            fore = QPalette::WindowText;
            back = BackgroundBehind(b->parentWidget(), window_);
        } else if (auto* p = qobject_cast<const QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = text;
            // A style may give default and auto-default buttons extra room, so these features have
            // to be set before the margins are asked for.
            if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
            if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            int menu = 0;
            if (p->menu()) menu = b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
            needed = t.width() + icon + menu + Margins(b, QStyle::CT_PushButton, opt, t.height());
            // A flat button shows no face of its own at rest, so its text stands on whatever lies
            // behind the button. The same holds for a tool button that raises itself, below.
            if (p->isFlat()) back = BackgroundBehind(b->parentWidget(), window_);
        } else if (auto* tb = qobject_cast<const QToolButton*>(b)) {
            // With this style the text is not drawn on the button, so its width does not matter.
            if (tb->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            QStyleOptionToolButton opt;
            opt.initFrom(b);
            opt.text = text;
            int content = t.width();
            // Only an icon beside the text takes width from it; one above the text does not.
            if (!b->icon().isNull() && tb->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) content += icon;
            if (tb->popupMode() == QToolButton::MenuButtonPopup)
                content += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
            needed = content + Margins(b, QStyle::CT_ToolButton, opt, t.height());
            if (tb->autoRaise()) back = BackgroundBehind(b->parentWidget(), window_);
        } else {
            // For other button classes the style has no contents type to ask here, so they are not
            // judged.
            return;
        }
        Fits(b, text, QSize(needed, t.height()), b->size());
        Inside(b, text);
        Colours(b, text, fore, back, area);
    }

    void CheckGroupBox(const QGroupBox* g) {
        const QString text = g->title();
        if (text.isEmpty()) return;
        // The widget's own initStyleOption() is protected, so the option is filled field by field.
        // It has to match the box as drawn, or the style would place the title of a different one.
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = text;
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // A check box belongs to the title, so both rectangles are joined before the test for
        // reaching out of the box.
        if (g->isCheckable())
            title |= g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, g);
        const QSize t = g->fontMetrics().size(Qt::TextShowMnemonic, text);
        // A style may answer a box that is too narrow with a title that sticks out or with one cut
        // short; each half of the condition catches one of these.
        if (!g->rect().contains(title) || title.width() < t.width())
            Add(g, text,
                "title needs " + std::to_string(title.width()) + " px, the box is " + std::to_string(g->width()));
        Inside(g, text);
        Colours(g, text, QPalette::WindowText, BackgroundBehind(g, window_),
                g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g));
    }

    void CheckComboBox(const QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        // The part left for the text, without the arrow and the frame.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // The label is drawn a pixel in from each side; a line edit keeps two.
        const int inset = c->isEditable() ? 4 : 2;
        const int icon = c->iconSize().width() + 4;
        // For 60 px of text and an icon of 16 px in a box that is not editable this gives 60 + 20
        // + 2 = 82. An item without an icon does not pay for one.
        const auto needed = [&](int i) {
            return c->fontMetrics().horizontalAdvance(c->itemText(i)) + (c->itemIcon(i).isNull() ? 0 : icon) + inset;
        };
        if (c->currentIndex() >= 0 && needed(c->currentIndex()) > field.width())
            Add(c, c->currentText(),
                "current item needs " + std::to_string(needed(c->currentIndex())) + " px, has " +
                    std::to_string(field.width()));
        // Stays -1 for an empty box; of equally long items the first is kept.
        int longest = -1;
        for (int i = 0; i < c->count(); ++i)
            if (longest < 0 || needed(i) > needed(longest)) longest = i;
        // The current item was judged above and is not reported a second time. Another item counts
        // because choosing it would cut it off.
        if (longest >= 0 && longest != c->currentIndex() && needed(longest) > field.width())
            Add(c, c->itemText(longest),
                "longest item needs " + std::to_string(needed(longest)) + " px, has " + std::to_string(field.width()));
        Inside(c, c->currentText());
        if (c->isEditable()) return;  // its line edit is checked on its own
        Colours(c, c->currentText(), QPalette::ButtonText, c->palette().color(Group(c), QPalette::Button), field);
    }

    void CheckHeader(const QHeaderView* h) {
        const QAbstractItemModel* model = h->model();
        if (!model) return;
        const bool across = h->orientation() == Qt::Horizontal;
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            // The hint runs along the header. For a vertical header that is a row's height, which
            // is not compared; its colours are still checked below.
            const int needed = h->sectionSizeHint(i);
            if (across && needed > h->sectionSize(i))
                Add(h, text,
                    "header section needs " + std::to_string(needed) + " px, has " + std::to_string(h->sectionSize(i)));
            const QColor fg = h->palette().color(Group(h), QPalette::ButtonText);
            const QColor bg = h->palette().color(Group(h), QPalette::Button);
            // Only the palette is compared here, so sections scrolled out of sight, which have no
            // pixels in the picture, are judged as well.
            if (Contrast(fg, bg) < kLeastContrast)
                Add(h, text, "foreground " + fg.name().toStdString() + " on background " + bg.name().toStdString());
        }
    }

    void CheckLineEdit(const QLineEdit* e) {
        const QWidget* p = e->parentWidget();
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return;
        // The text as drawn, for instance the mask characters of a password field, not the text as
        // stored.
        const QString text = e->displayText();
        if (text.isEmpty()) return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        // A field without a frame must pass 0, or the style would take a border off the room that
        // is not there.
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins m = e->textMargins();
        // Besides its text margins the field keeps 2 px free on each side: contents 100 px wide
        // without margins leave 96 for the text.
        const QRect room = e->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                               .adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
        // A text longer than the field counts as not fitting, although the user could move through
        // it with the cursor.
        Fits(e, text, QSize(e->fontMetrics().horizontalAdvance(text), e->fontMetrics().height()), room.size());
        Inside(e, text);
        Colours(e, text, QPalette::Text, e->palette().color(Group(e), QPalette::Base), room);
    }

    void CheckCells(const LegibilityOptions::Columns& c) {
        const QAbstractItemView* view = c.view;
        const QAbstractItemModel* model = view->model();
        if (!model) return;
        const int viewport_width = view->viewport()->width();
        for (int column : c.columns) {
            // rowCount() without a parent counts the top-level rows, so the children in a tree are
            // not visited.
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                // In the viewport's coordinates, which makes the right edge comparable with the
                // viewport's width. right() is the last pixel inside: a cell from 0 with a width
                // of 100 ends at 99 and still fits a viewport of 100.
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty()) continue;  // a hidden row or column
                const QString where = QStringLiteral("row %1 column %2: ").arg(row).arg(column) + text;
                // The hint comes from the view's delegate and so covers its margins and an icon,
                // not just the text.
                const int needed = view->sizeHintForIndex(index).width();
                if (needed > cell.width())
                    Add(view, where, "cell needs " + std::to_string(needed) + " px, has " + std::to_string(cell.width()));
                else if (cell.right() >= viewport_width)
                    Add(view, where, "cell reaches past the view's right edge");
                // Colours the model gives for a cell win over the view's palette. A plain QColor
                // converts to a brush too, while an unset role is invalid and falls back to the
                // palette.
                const QVariant fore = index.data(Qt::ForegroundRole), back = index.data(Qt::BackgroundRole);
                const QColor fg = fore.canConvert<QBrush>() && fore.isValid() ? fore.value<QBrush>().color()
                                                                            : view->palette().color(Group(view), QPalette::Text);
                const QColor bg = back.canConvert<QBrush>() && back.isValid() ? back.value<QBrush>().color()
                                                                            : view->palette().color(Group(view), QPalette::Base);
                if (Contrast(fg, bg) < kLeastContrast)
                    Add(view, where, "foreground " + fg.name().toStdString() + " on background " + bg.name().toStdString());
            }
        }
    }

    const QWidget& window_;
    const LegibilityOptions& options_;
    Rendered rendered_;
};

}  // namespace

std::vector<std::string> LegibilityProblems(const QWidget& window, const LegibilityOptions& options) {
    Checker checker(window, options);
    checker.Run();
    return checker.problems;
}

std::vector<std::string> ScrollingProblems(const QWidget& window) {
    std::vector<std::string> problems;
    const auto add = [&](const QWidget* w, const std::string& what) { problems.push_back(Name(w, {}) + ": " + what); };
    // Finds scroll areas at any depth; those on hidden pages are skipped, as their size need not
    // be settled yet.
    for (const QAbstractScrollArea* area : window.findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisibleTo(&window)) continue;
        const auto* memo = qobject_cast<const QPlainTextEdit*>(area);
        const auto* list = qobject_cast<const QListWidget*>(area);
        // Other scroll areas, tables and trees among them, may scroll without being reported.
        if (!memo && !list) continue;
        // A maximum above 0 means that some of the contents lie outside the view. The number is in
        // the bar's own units, which for a QPlainTextEdit are lines, not pixels.
        if (area->verticalScrollBar()->maximum() > 0)
            add(area, "scrolls down by " + std::to_string(area->verticalScrollBar()->maximum()));
        if (area->horizontalScrollBar()->maximum() > 0)
            add(area, "scrolls across by " + std::to_string(area->horizontalScrollBar()->maximum()));
        if (memo) {
            // A block is one paragraph, so a second line in its layout means that the view's width
            // broke it. Such a memo may show no scroll bar at all, which is why this is looked at
            // separately.
            for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
                if (b.layout() && b.layout()->lineCount() > 1)
                    add(area, "wraps \"" + Shown(b.text()).toStdString() + "\"");
        }
        if (list) {
            const QRect view = list->viewport()->rect();
            for (int row = 0; row < list->count(); ++row) {
                // In the viewport's coordinates. contains() asks for the whole rectangle, so an
                // item that is cut off at an edge is reported like one out of sight.
                const QRect item = list->visualItemRect(list->item(row));
                if (!view.contains(item))
                    add(area, "item \"" + list->item(row)->text().toStdString() + "\" lies outside the view");
            }
        }
    }
    return problems;
}

}  // namespace testing_support

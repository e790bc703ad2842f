#include "viewer/widgets/whole_text.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// What a window manager's title bar takes for its buttons and frame.
constexpr int kTitleButtons = 100;

}  // namespace

void ShowWholeText(QPlainTextEdit& memo) {
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(memo.font());
    const QTextDocument& doc = *memo.document();
    const QAbstractTextDocumentLayout& layout = *doc.documentLayout();
    int widest = 0;
    qreal lines_height = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        widest = std::max(widest, metrics.horizontalAdvance(b.text()));
        lines_height += layout.blockBoundingRect(b).height();
    }
    // The blocks' heights hold the document's margins above and below; the
    // memo keeps one margin and a pixel more below its last line before it
    // calls the text longer than its view. The cursor takes a pixel beyond the
    // longest line.
    const int margin = int(std::ceil(doc.documentMargin()));
    const QMargins m = memo.contentsMargins();
    const int frame = 2 * memo.frameWidth();
    memo.setMinimumWidth(widest + 2 * margin + 2 + frame + m.left() + m.right());
    memo.setFixedHeight(int(std::ceil(lines_height)) + margin + 1 + frame + m.top() + m.bottom());
}

void ShowAllItems(QListWidget& list) {
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int width = 0, height = 0;
    for (int row = 0; row < list.count(); ++row) {
        height += list.sizeHintForRow(row);
        width = std::max(width, list.sizeHintForIndex(list.model()->index(row, 0)).width());
    }
    const QMargins m = list.contentsMargins();
    const int frame = 2 * list.frameWidth();
    const int spacing = 2 * list.spacing();
    // A small pad on the right keeps the widest item clear of the frame.
    list.setFixedSize(width + frame + m.left() + m.right() + spacing + 4,
                      height + frame + m.top() + m.bottom() + spacing * list.count());
}

int SnugButtonWidth(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    // Asked for wide contents, the style adds only its margins.
    constexpr int kWide = 1000;
    const int margins =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(kWide, text.height()), &button).width() -
        kWide;
    return text.width() + margins;
}

int CaptionWidth(const QWidget& window) {
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(window.windowTitle()) + kTitleButtons;
}

void FitDialogToContents(QWidget& dialog) {
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), CaptionWidth(dialog)));
    QSize want = dialog.sizeHint();
    if (dialog.layout()) want = want.expandedTo(dialog.layout()->totalMinimumSize());
    dialog.resize(want.expandedTo(dialog.minimumSize()));
}

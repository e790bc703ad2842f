#include "controls/visual_numeric_edit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <exception>

#include "controls/field_width.h"
#include "foundation/exceptions.h"
#include "platform/dialog_service.h"

namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

// What QLineEdit takes for no limit.
constexpr int kNoTextLimit = 32767;

QChar WidestDigit(const QFontMetrics& metrics) {
    QChar widest = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest)) widest = QLatin1Char(c);
    return widest;
}

// Nothing may escape into Qt's event loop.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        platform::Dialogs().Show(platform::MessageKind::Error, ubrix::FailureText(e));
    } catch (...) {
        platform::Dialogs().Show(platform::MessageKind::Error, "Unknown error");
    }
}

}  // namespace

VisualNumericEdit::VisualNumericEdit(QWidget* parent) : QLineEdit(parent) {
    // Typing must pass the key filter: no input-method commits, and no text
    // dropped in (the class library's edit takes no drops either).
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    NormalColor = palette().color(QPalette::Base);
    NormalFontColor = palette().color(QPalette::Text);
}

void VisualNumericEdit::Loaded() {
    NormalColor = palette().color(QPalette::Base);
    NormalFontColor = palette().color(QPalette::Text);
    // Beside a stretch the field keeps its text's width; a layout with
    // nothing else to give room to may still widen it.
    if (HasTextLimit()) setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    ClearValue();
}

void VisualNumericEdit::SetColors(const QColor& font, const QColor& background) {
    QPalette p = palette();
    bool changed = false;
    if (p.color(QPalette::Text) != font) {
        p.setColor(QPalette::Text, font);
        changed = true;
    }
    if (p.color(QPalette::Base) != background) {
        p.setColor(QPalette::Base, background);
        changed = true;
    }
    if (changed) setPalette(p);
}

void VisualNumericEdit::ShowText(const std::string& text, bool out_of_range) {
    const QString shown = QString::fromStdString(text);
    if (shown != this->text()) {
        setText(shown);
        setCursorPosition(0);  // as a Windows edit does when its text is set
    }
    ShowColors(out_of_range);
}

void VisualNumericEdit::ShowColors(bool out_of_range) {
    if (out_of_range) {
        SetColors(kWhite, kRed);
    } else {
        SetColors(NormalFontColor, NormalColor);
    }
    update();
}

void VisualNumericEdit::EnterText(const QString& text) {
    setText(text);
    Entry().MarkTyped();
    DoExit();
}

bool VisualNumericEdit::HasTextLimit() const { return maxLength() < kNoTextLimit; }

int VisualNumericEdit::TextWidth() const {
    return FieldWidthFor(*this, QString(maxLength(), WidestDigit(fontMetrics())));
}

QSize VisualNumericEdit::sizeHint() const {
    QSize hint = QLineEdit::sizeHint();
    if (HasTextLimit()) hint.setWidth(TextWidth());
    return hint;
}

QSize VisualNumericEdit::minimumSizeHint() const {
    QSize hint = QLineEdit::minimumSizeHint();
    if (HasTextLimit()) hint.setWidth(std::max(hint.width(), TextWidth()));
    return hint;
}

void VisualNumericEdit::RaiseTextLimit(int at_least) {
    if (designed_limit_ < 0) designed_limit_ = maxLength();
    if (designed_limit_ >= kNoTextLimit) return;
    const int limit = std::clamp(at_least, designed_limit_, kNoTextLimit - 1);
    if (limit == maxLength()) return;
    setMaxLength(limit);
    updateGeometry();
}

void VisualNumericEdit::DoExit() {
    const bool typed = Entry().Typing();
    const controls::TakeOverResult result = LeaveText(text().toStdString());
    if (!result.error.empty()) platform::Dialogs().Show(platform::MessageKind::Plain, result.error);
    if (result.update_text) {
        UpdateText();
    } else if (typed) {
        ShowColors(ShowsOutOfRange());
    }
    if (OnExit) OnExit();
}

void VisualNumericEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { HandleKey(event); });
}

void VisualNumericEdit::HandleKey(QKeyEvent* event) {
    int key = event->key();
    event->accept();
    if (key == Qt::Key_Escape) {
        // A dialog key: the form's (closes a dialog).
        event->ignore();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        setCursorPosition(0);
        DoExit();
        key = 0;
        if (OnKeyDown) OnKeyDown(key);
        KeyPress(13);  // Enter's character still arrives, and is refused
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (OnKeyDown) OnKeyDown(key);
        if (key != 0) QLineEdit::keyPressEvent(event);
        return;
    }
    // Every other key is consumed (Delete, Home, Up, shortcuts...); only its
    // character, when it has one, may still be typed.
    key = 0;
    if (OnKeyDown) OnKeyDown(key);
    char c = 0;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // A shortcut types nothing (its character is a control character).
    } else if (event->key() == Qt::Key_Backspace) {
        c = 8;
    } else {
        const QString text = event->text();
        if (text.size() != 1 || text[0].unicode() > 255) return;
        c = char(text[0].unicode());
    }
    KeyPress(c);
}

void VisualNumericEdit::KeyPress(char c) {
    c = FilterChar(c);
    // The owner's handler may show the value anew (more decimals); the text
    // counts as typed only from the character on.
    if (OnKeyPress) OnKeyPress(c);
    if (c == 0) return;
    Entry().MarkTyped();
    if (palette().color(QPalette::Text) != kRed || palette().color(QPalette::Base) != kWhite) {
        // Red on white marks a text that has not been taken over yet.
        SetColors(kRed, kWhite);
        update();
    }
    Type(c);
}

void VisualNumericEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Should an input method be switched on again, its text is typed key by key.
    Guarded([&] {
        for (const QChar ch : event->commitString())
            if (ch.unicode() < 256) KeyPress(char(ch.unicode()));
        event->accept();
    });
}

void VisualNumericEdit::Type(char c) {
    if (c == 8) {
        backspace();
    } else if (c != 12) {  // the control character 12 is let through but puts nothing in the text
        insert(QString(QChar(static_cast<unsigned char>(c))));
    }
}

void VisualNumericEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Only a move to another control is an exit; a popup or a switch to another
    // window (also to a message box this exit shows) is not.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    Guarded([&] { DoExit(); });
}

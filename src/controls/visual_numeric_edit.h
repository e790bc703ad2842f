// What the two numeric edits share as widgets: key filtering, the exit when
// focus moves to another control or Enter is pressed, the colours that mark
// typed text (red on white) and out-of-range values (white on red), and the
// width a text limit asks for.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <functional>
#include <string>

#include "controls/editable_number_model.h"

class VisualNumericEdit : public QLineEdit {
public:
    explicit VisualNumericEdit(QWidget* parent = nullptr);

    // The designed colours, recorded by Loaded.
    QColor NormalColor;
    QColor NormalFontColor;

    // Raised by DoExit after the text was taken over; owners read Value here.
    std::function<void()> OnExit;
    // Raised after the control's own filtering with the filtered key (0 when
    // consumed): a Qt key code, and an 8-bit character.
    std::function<void(int& key)> OnKeyDown;
    std::function<void(char& key)> OnKeyPress;

    // The finishing step every form calls once it has set the control up:
    // records the designed colours and clears the value.
    void Loaded();

    // Takes the text over as leaving the control does, and raises OnExit.
    void DoExit();
    // Puts text in as if the user had typed it, then leaves as DoExit does.
    void EnterText(const QString& text);

    // A field with a text limit is as wide as that many of its font's widest
    // digit, and no layout makes it narrower.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Each field's model, in its own number format: shows the model's text
    // of Value, which ends the user's entry; and whether that shows white on
    // red.
    virtual void UpdateText() = 0;
    virtual bool ShowsOutOfRange() const = 0;

protected:
    virtual void ClearValue() = 0;
    virtual controls::TypedEntry& Entry() = 0;
    // The character to type, or 0 to refuse it.
    virtual char FilterChar(char c) const = 0;
    // The model's take-over of the text when the user leaves the field
    // (its Leave, parsed in the field's number format).
    virtual controls::TakeOverResult LeaveText(const std::string& text) = 0;

    // Shows a text built by the model, with normal or white-on-red colours.
    // The caret stays where it is when the text does not change.
    void ShowText(const std::string& text, bool out_of_range);
    // Sets the text limit to the form's own, or to at_least when that is
    // more; a field without a limit keeps none.
    void RaiseTextLimit(int at_least);

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool HasTextLimit() const;
    int TextWidth() const;
    void HandleKey(QKeyEvent* event);
    void KeyPress(char c);
    void SetColors(const QColor& font, const QColor& background);
    // After a take-over that keeps the typed text: only the colours change.
    void ShowColors(bool out_of_range);
    void Type(char c);

    int designed_limit_ = -1;  // the form's limit, read when first raised
};

// The numeric controls as widgets, driven by key events on the offscreen
// platform under the '.' and the ',' UI decimal separator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "controls/visual_float.h"
#include "platform/ui_locale.h"
#include "support/test_support.h"

namespace {

// Drives two editable number fields with synthetic key, mouse, focus and input method events and
// compares their text, value and colours with what is expected. Each test runs once per decimal
// separator, and expected texts are written with '.' and converted to the separator under test.
// The fixture shows a window with both fields and a plain line edit, whose only job is to take the
// focus away, because leaving a field takes its text over just as Enter does. Message boxes are
// recorded rather than compared on screen, and a counter tells how often the float field fired
// OnExit.
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

QColor Font(const QLineEdit& e) { return e.palette().color(QPalette::Text); }
QColor Background(const QLineEdit& e) { return e.palette().color(QPalette::Base); }

class NumericControls : public testing::TestWithParam<char> {
protected:
    // The separator is set before the fields exist, and Loaded() runs before anything is typed
    // because it records the designed colours and clears the value. A fatal failure in here makes
    // gtest skip the test body.
    void SetUp() override {
        platform::SetUiDecimalSeparator(GetParam());
        auto* layout = new QVBoxLayout(&window);
        edit = new VisualEditableFloat(&window);
        int_edit = new VisualEditableInt(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(int_edit);
        layout->addWidget(other);
        edit->Loaded();
        int_edit->Loaded();
        edit->OnExit = [this] { ++exits; };
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus events reach a field only in an active window, so without this wait the tests that
        // leave a field would fail at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus(Qt::TabFocusReason);
        // Read only once the window is active and the field focused: palette() answers for the
        // widget's current state, so an earlier reading could differ from what the tests compare
        // with.
        normal_font = Font(*edit);
        normal_background = Background(*edit);
    }
    // The separator is set by a free function and outlives the fixture, so it is put back for
    // whatever test runs next in the process.
    void TearDown() override { platform::SetUiDecimalSeparator('.'); }

    // The number as the UI shows it: '.' replaced by the separator.
    QString Ui(const char* text) const { return QString(text).replace('.', QChar(GetParam())); }
    bool TypingColors(const QLineEdit& e) const { return Font(e) == kRed && Background(e) == kWhite; }
    bool AlarmColors(const QLineEdit& e) const { return Font(e) == kWhite && Background(e) == kRed; }
    bool NormalColors(const QLineEdit& e) const {
        return Font(e) == normal_font && Background(e) == normal_background;
    }

    // Declared before the window and therefore destroyed after it, so it is still there while the
    // fields are torn down.
    testing_support::RecordingDialogs dialogs;
    QWidget window;
    // The three fields are children of the window, which deletes them; the tests must not.
    VisualEditableFloat* edit = nullptr;
    VisualEditableInt* int_edit = nullptr;
    QLineEdit* other = nullptr;
    QColor normal_font, normal_background;
    int exits = 0;
};

TEST_P(NumericControls, BothTypedSeparatorsBecomeTheUiOneAndMarkTheTextRedOnWhite) {
    EXPECT_TRUE(NormalColors(*edit));
    QTest::keyClicks(edit, "1,5");
    EXPECT_EQ(edit->text(), Ui("1.5"));
    EXPECT_TRUE(TypingColors(*edit));
    // A second separator is not refused while typing. Whether the text is a number is decided only
    // when it is taken over.
    QTest::keyClicks(edit, ".25");
    EXPECT_EQ(edit->text(), Ui("1.5.25"));
    EXPECT_EQ(exits, 0);
}

TEST_P(NumericControls, EnterTakesTheTextOverAndFiresOnExitWithoutLeaving) {
    edit->Decimals = 2;
    QTest::keyClicks(edit, "1,5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Value, 1.5f);
    EXPECT_EQ(edit->text(), Ui("1.5"));
    EXPECT_TRUE(NormalColors(*edit));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(edit->hasFocus());
    // The caret goes back to the start after Enter, so the next keys land in front of the text
    // shown.
    EXPECT_EQ(edit->cursorPosition(), 0);

    QTest::keyClicks(edit, "12.4%");  // typed at the start: "12.4%1.5"
    QTest::keyClick(edit, Qt::Key_Enter);
    // Only the text before '%' counts, so 12.4 % gives 0.124. Two decimals show that as 0.12, and
    // the value is read back from the shown text.
    EXPECT_EQ(edit->Value, 0.12f);
    EXPECT_EQ(edit->text(), Ui("0.12"));
    EXPECT_EQ(exits, 2);
}

TEST_P(NumericControls, OwnerKeyEventsSeeTheFilteredKeys) {
    std::vector<int> downs;
    std::vector<int> presses;
    edit->OnKeyDown = [&](int& key) { downs.push_back(key); };
    edit->OnKeyPress = [&](char& c) { presses.push_back(c); };
    // What the owner should see for one key: a character key arrives in OnKeyDown as 0 and in
    // OnKeyPress as its filtered character, while an arrow keeps its key code and brings no
    // character.
    struct Case {
        Qt::Key key;
        std::vector<int> downs, presses;
    };
    const Case cases[] = {
        {Qt::Key_5, {0}, {'5'}},
        {Qt::Key_Comma, {0}, {GetParam()}},
        {Qt::Key_A, {0}, {'a'}},
        {Qt::Key_Left, {Qt::Key_Left}, {}},
        {Qt::Key_Return, {0}, {0}},  // the key and its character are both consumed
    };
    for (const Case& c : cases) {
        downs.clear();
        presses.clear();
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(downs, c.downs) << c.key;
        EXPECT_EQ(presses, c.presses) << c.key;
    }
    // Of the five keys only Return fires OnExit.
    EXPECT_EQ(exits, 1);
}

TEST_P(NumericControls, LeavingTheControlTakesTheTextOver) {
    edit->Decimals = 1;
    QTest::keyClicks(edit, "7.25");
    EXPECT_EQ(exits, 0);
    other->setFocus(Qt::TabFocusReason);
    // 7.25 shown with one decimal rounds its half up to 7.3, and the value follows the text.
    EXPECT_EQ(edit->Value, 7.3f);
    EXPECT_EQ(edit->text(), Ui("7.3"));
    EXPECT_TRUE(NormalColors(*edit));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_P(NumericControls, LettersAreTypedAndConsumedKeysChangeNothing) {
    QTest::keyClicks(edit, "a+e!x");
    EXPECT_EQ(edit->text(), "a+e!x");
    EXPECT_TRUE(TypingColors(*edit));
    edit->clear();

    QTest::keyClicks(edit, "123");
    QTest::keyClick(edit, Qt::Key_Left);       // arrows move the caret
    // The caret stands between 2 and 3, so a working Delete would leave "12".
    QTest::keyClick(edit, Qt::Key_Delete);     // Delete does nothing
    EXPECT_EQ(edit->text(), "123");
    QTest::keyClick(edit, Qt::Key_Backspace);  // backspace works
    EXPECT_EQ(edit->text(), "13");
    QTest::keyClick(edit, Qt::Key_Home);       // consumed: the caret stays
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->text(), "193");
    // End is consumed like Home: the caret stays behind the 9. Had End worked, the '-' would give
    // "193-"; had select-all worked, it would replace the whole text.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // no select-all either
    QTest::keyClicks(edit, "-");
    EXPECT_EQ(edit->text(), "19-3");
}

TEST_P(NumericControls, TextFromAnInputMethodPassesTheSameFilter) {
    // The field asks for no input method, yet a commit event can still be sent to it. Such text
    // brings no key events, so it has to be filtered on its own path.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent commit;
    commit.setCommitString("1a,5\xC3\xA9\t");
    QApplication::sendEvent(edit, &commit);
    // The comma becomes the UI separator, the tab is dropped, and the letter and the accented
    // character stay.
    EXPECT_EQ(edit->text(), Ui("1a.5") + QChar(0xE9));
    EXPECT_TRUE(TypingColors(*edit));
}

TEST_P(NumericControls, OutOfRangeShowsWhiteOnRedAndKeepsTheValue) {
    edit->Min = 0;
    edit->Max = 10;
    QTest::keyClicks(edit, "11");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Value, 11.0f);
    EXPECT_EQ(edit->text(), "11");  // as typed
    EXPECT_FALSE(edit->HasValidValue());
    EXPECT_TRUE(AlarmColors(*edit));

    // Enter left the caret elsewhere, so it is moved to the end first. Backspaces beyond the two
    // characters do nothing on an empty field.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "10");
    QTest::keyClick(edit, Qt::Key_Return);
    // The limit itself is valid, so 10 is reformatted with a decimal while the refused 11 stayed
    // as typed.
    EXPECT_EQ(edit->text(), Ui("10.0"));
    EXPECT_TRUE(edit->HasValidValue());
    EXPECT_TRUE(NormalColors(*edit));
}

TEST_P(NumericControls, AnEmptiedEditIsNoValueShownAsAnInvalidEntry) {
    for (const bool accepts_empty : {false, true}) {
        SCOPED_TRACE(accepts_empty);
        edit->AcceptsEmpty = accepts_empty;
        // In the second pass this also replaces the empty entry kept from the first one.
        edit->SetValue(5);
        EXPECT_EQ(edit->text(), Ui("5.0"));
        edit->end(false);
        for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->Value, UndefinedFloat);
        // AcceptsEmpty changes only the colours: in both passes the value is undefined and no box
        // appears.
        EXPECT_EQ(AlarmColors(*edit), !accepts_empty);
        EXPECT_EQ(NormalColors(*edit), accepts_empty);
        EXPECT_TRUE(dialogs.boxes.empty());
        edit->UpdateText();  // a refresh keeps it
        EXPECT_EQ(AlarmColors(*edit), !accepts_empty);
    }
    EXPECT_EQ(exits, 2);
}

TEST_P(NumericControls, ConversionErrorsGoToAPlainBoxAndKeepTheText) {
    QTest::keyClicks(edit, "%");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Plain);
    // The quotes are empty because only the text before '%' is converted.
    EXPECT_EQ(dialogs.boxes[0].text, "'' is not a valid floating point value");
    EXPECT_EQ(edit->Value, UndefinedFloat);
    EXPECT_EQ(edit->text(), "%");
    EXPECT_TRUE(AlarmColors(*edit));
    // OnExit fires even though the conversion failed.
    EXPECT_EQ(exits, 1);

    int_edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(int_edit, "99999999999");
    other->setFocus(Qt::TabFocusReason);
    // Leaving the float field added no box, since its text was already checked at Enter. The
    // second box comes from the integer, which does not fit 32 bits.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "'99999999999' is not a valid integer value");
    EXPECT_EQ(int_edit->Value, UndefinedInt);
    EXPECT_EQ(int_edit->text(), "99999999999");
}

// Texts that are no number, or no number in range, stay as typed in the
// error colours; only the texts that are no number bring a box.
TEST_P(NumericControls, TypedTextsThatGiveNoValidValueStayAsTyped) {
    struct Case {
        const char* typed;
        bool box;
    };
    // "1e39" is beyond the largest float, about 3.4e38, and so counts as no number. "1e30" and
    // "-4" convert and merely miss the range 0 to 999.
    const Case cases[] = {{"abc", true}, {"1e", true}, {"%", true}, {"1e39", true}, {"-4", false}, {"1e30", false}};
    edit->Min = 0;
    edit->Max = 999;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.boxes.clear();
        edit->SetValue(16.25f);
        edit->end(false);
        while (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, Ui(c.typed));
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->text(), Ui(c.typed));
        EXPECT_TRUE(AlarmColors(*edit));
        EXPECT_FALSE(edit->HasValidValue());
        EXPECT_TRUE(edit->HoldsInvalidEntry());
        EXPECT_EQ(dialogs.boxes.size(), c.box ? 1u : 0u);
        // Without the focus back here, the next case could not leave the field and its text would
        // never be taken over.
        edit->setFocus(Qt::TabFocusReason);
    }
    int_edit->setFocus(Qt::TabFocusReason);
    int_edit->Max = 4000;
    // One text above Max, one that is no integer, and the lowest integer, which is the marker for
    // no value.
    for (const char* typed : {"999999", "1.5", "-2147483648"}) {
        SCOPED_TRACE(typed);
        int_edit->SetValue(63);
        int_edit->end(false);
        while (!int_edit->text().isEmpty()) QTest::keyClick(int_edit, Qt::Key_Backspace);
        QTest::keyClicks(int_edit, typed);
        QTest::keyClick(int_edit, Qt::Key_Return);
        EXPECT_EQ(int_edit->text(), typed);
        EXPECT_TRUE(AlarmColors(*int_edit));
        EXPECT_TRUE(int_edit->HoldsInvalidEntry());
    }
}

// A box belongs to what the user typed: a value the program put into the
// field is never checked with one, nor is a typed text checked twice, when
// the field loses the focus again (the window disabled around an operation).
TEST_P(NumericControls, OnlyATextTypedSinceIsCheckedWhenTheFieldIsLeft) {
    // setText() does not count as typing, so leaving the field must not check this text although
    // it is no number.
    edit->setText("inf");  // as a program might have shown it
    window.setEnabled(false);
    window.setEnabled(true);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(edit->text(), "inf");

    edit->setFocus(Qt::TabFocusReason);
    edit->end(false);
    QTest::keyClicks(edit, "x");
    window.setEnabled(false);  // focus leaves: the typed text is checked once
    window.setEnabled(true);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    edit->setFocus(Qt::TabFocusReason);
    window.setEnabled(false);
    window.setEnabled(true);
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(edit->text(), "infx");
    // Three losses of focus through the disabled window and one Return: OnExit fires whether or
    // not there was anything to check.
    EXPECT_EQ(exits, 4);
    edit->SetValue(2);  // the program's value ends the entry
    EXPECT_EQ(edit->text(), Ui("2.0"));
    EXPECT_TRUE(NormalColors(*edit));
}

// Also when the owner shows the value anew at the first key (more decimals
// while typing, as the pixel size window does): its text is unchanged, so
// the caret stays where the user put it.
TEST_P(NumericControls, AClickPutsTheCaretWhereClicked) {
    edit->Decimals = 3;
    edit->OnKeyPress = [this](char&) {
        // Refreshes at the first key only; at the second, a refresh would act on text already
        // being typed.
        if (edit->Decimals == 5) return;
        // 16.25 looks the same with three and five decimals, so the refresh changes nothing
        // visible.
        edit->Decimals = 5;
        edit->UpdateText();
    };
    edit->SetValue(16.25f);
    other->setFocus(Qt::TabFocusReason);
    const QString text = edit->text();
    // The point between "16" and ".25", from the edit's own text layout.
    edit->setCursorPosition(2);
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Moved away again, so that a caret at 2 afterwards can only come from the click.
    edit->setCursorPosition(0);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(caret.center().x(), edit->height() / 2));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 2);
    QTest::keyClicks(edit, "99");
    EXPECT_EQ(edit->text(), text.left(2) + "99" + text.mid(2));
    EXPECT_TRUE(TypingColors(*edit));
}

TEST_P(NumericControls, SettingTheHeldValueLeavesTypedTextAlone) {
    edit->SetValue(3);
    QTest::keyClicks(edit, "9");
    const QString typed = edit->text();
    EXPECT_EQ(typed, Ui("93.0"));
    // Value still holds 3 because the 9 has not been taken over, so this call changes nothing.
    edit->SetValue(3);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_TRUE(TypingColors(*edit));
    edit->SetValue(4.25f);
    EXPECT_EQ(edit->text(), Ui("4.25"));
    EXPECT_TRUE(NormalColors(*edit));
}

TEST_P(NumericControls, LoadedRecordsTheDesignedColoursAndClearsTheValue) {
    // A local child of the window: it is destroyed first and removes itself from its parent, so it
    // is not deleted twice.
    VisualEditableFloat fresh(&window);
    EXPECT_EQ(fresh.Value, 0.0f);
    EXPECT_EQ(fresh.Decimals, 9);
    QPalette designed = fresh.palette();
    designed.setColor(QPalette::Base, QColor(255, 255, 200));
    designed.setColor(QPalette::Text, QColor(0, 0, 128));
    fresh.setPalette(designed);
    // Comes after setPalette(), because the colours in place at this moment are the ones restored
    // when a value is valid again.
    fresh.Loaded();
    EXPECT_EQ(fresh.Value, UndefinedFloat);
    EXPECT_EQ(fresh.text(), "");
    fresh.Max = 1;
    fresh.SetValue(2);
    EXPECT_EQ(fresh.palette().color(QPalette::Base), kRed);
    fresh.SetValue(0.5f);
    EXPECT_EQ(fresh.palette().color(QPalette::Base), QColor(255, 255, 200));
    EXPECT_EQ(fresh.palette().color(QPalette::Text), QColor(0, 0, 128));
}

TEST_P(NumericControls, IntegerEditShowsWhatIsTyped) {
    int_edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(int_edit, "1.5,-2 %");
    // Unlike the float field, this one leaves both separators as typed.
    EXPECT_EQ(int_edit->text(), "1.5,-2 %");
    EXPECT_TRUE(TypingColors(*int_edit));
    for (int i = 0; i < 8; ++i) QTest::keyClick(int_edit, Qt::Key_Backspace);
    QTest::keyClicks(int_edit, "-12");
    int exits_int = 0;
    int_edit->OnExit = [&] { ++exits_int; };
    QTest::keyClick(int_edit, Qt::Key_Return);
    EXPECT_EQ(int_edit->Value, -12);
    EXPECT_EQ(int_edit->text(), "-12");
    EXPECT_EQ(exits_int, 1);
    int_edit->Min = 0;
    // A changed limit shows in the colours at the next refresh: -12 is now below Min.
    int_edit->UpdateText();
    EXPECT_TRUE(AlarmColors(*int_edit));
}

TEST_P(NumericControls, AnOwnerFailureInOnExitIsReportedNotThrownIntoTheEventLoop) {
    edit->OnExit = [] { throw std::runtime_error("owner failed"); };
    QTest::keyClicks(edit, "1");
    QTest::keyClick(edit, Qt::Key_Return);
    other->setFocus(Qt::TabFocusReason);
    // One box for Enter and one for leaving. An exception must not pass through Qt's event
    // handling, so the field catches it.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "owner failed");
    EXPECT_EQ(edit->Value, 1.0f);
}

TEST_P(NumericControls, LabelPicksDecimalsWithTheUiSeparator) {
    VisualFloat label(&window);
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(label.Value, UndefinedFloat);
    label.RelativeResolution = 0.01f;
    label.SetValue(45.6f);
    // 45.6 x 0.01 is 0.456, which gives one decimal; 0.5 x 0.01 is 0.005, which gives three.
    EXPECT_EQ(label.text(), Ui("45.6"));
    label.SetValue(0.5f);
    EXPECT_EQ(label.text(), Ui("0.500"));
    label.UndefinedText = "<b>none</b>";
    label.Clear();
    EXPECT_EQ(label.text(), "<b>none</b>");
    // text() returns the markup either way; the plain format is what keeps the label from
    // rendering it.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

INSTANTIATE_TEST_SUITE_P(Separators, NumericControls, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // the separators need words.
                             return info.param == '.' ? std::string("Point") : std::string("Comma");
                         });

}  // namespace

// The meta information window and its record editor offscreen: the grid as
// designed over the records, the context menu, a double click that opens
// the editor (a modal window of the main window, on top of nothing else), the dialog
// following what the user types, the View item, the
// placement beside a moved main window, and a public DICOM sample named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_input/load_image.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/raise_count.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/metainfo/meta_info_form.h"
#include "viewer/metainfo/meta_record_editor_form.h"
#include "viewer/program.h"

using testing_support::TempDir;

namespace {

using ip::MetaPiece;

// A cell without an item reads as an empty string, so a missing item and an empty text look the
// same to the tests.
std::string Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// A window over its own records whose editor dialog is answered by a script.
struct Window {
    // The form's callback captures this and the form points at records, so a Window must stay
    // where it was built: a copy or a move would leave both pointing at the old object.
    explicit Window(std::vector<MetaPiece> r, QWidget* main_window = nullptr)
        : records(std::move(r)), form(
                                     [this](TMetaRecordEditorForm& d) {
                                         ++dialogs;
                                         // Without a script the callback returns at once and the
                                         // editor gets no answer, as if the user had closed it.
                                         if (answer) answer(d);
                                     },
                                     main_window) {
        // The form works on this vector itself, not on a copy, so the tests read its edits
        // straight from records. FillGrid has to follow, since setting the pointer alone puts
        // nothing into the grid.
        form.meta_pieces = &records;
        form.FillGrid();
    }
    std::vector<MetaPiece> records;
    std::function<void(TMetaRecordEditorForm&)> answer;  // none: the dialog is closed
    int dialogs = 0;
    // Declared last, so it is built after the records, the script and the counter its callback
    // uses, and destroyed before them.
    TMetaInfoForm form;
};

// Mouse events of a table go to its viewport, and visualItemRect gives viewport coordinates, so
// the two fit together. The row must have an item in column 1. The plain click first selects the
// row, as a user's first click would.
void DoubleClickRow(QTableWidget* grid, int row) {
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

TEST(MetaInfoForm, TheGridShowsTheRecordsAsDesigned) {
    // One record of each kind: type 1 shows as TIFF, 2 as DICONDE-DR and 0 as ASCII. The two hex
    // keys are shown by name, 0x13b as Creator and 0x0010:0x0010 as Component Name, while the
    // ASCII key is shown as it is.
    Window w({{1, "0x13b", 1, "scanner"}, {2, "0x0010:0x0010", 1, "Blade 7"}, {0, "Operator", 1, "Smith"}});
    QTableWidget* grid = w.form.MetaPiecesGrid;
    EXPECT_EQ(w.form.windowTitle(), "Meta Information");
    EXPECT_EQ(w.form.windowType(), Qt::Tool);
    ASSERT_EQ(grid->columnCount(), 3);
    // The loops below dereference header items and index by row, so a wrong count has to end the
    // test here.
    ASSERT_EQ(grid->rowCount(), 3);
    const char* header[] = {"Type", "Tag", "Value"};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grid->horizontalHeaderItem(c)->text().toStdString(), header[c]);
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    const std::vector<std::vector<std::string>> rows = {
        {"TIFF", "Creator", "scanner"}, {"DICONDE-DR", "Component Name", "Blade 7"}, {"ASCII", "Operator", "Smith"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(grid, r, c), rows[r][c]) << r << "," << c;

    // The form is not told of changes made to the vector from outside; the grid shows them only
    // after another FillGrid.
    w.records.clear();
    w.form.FillGrid();
    ASSERT_EQ(grid->rowCount(), 1);  // the one empty row
    EXPECT_EQ(Cell(grid, 0, 0), "");
}

TEST(MetaInfoForm, TheContextMenuRunsAddChangeAndDelete) {
    Window w({{0, "A", 1, "a"}, {0, "B", 1, "b"}});
    QTableWidget* grid = w.form.MetaPiecesGrid;
    w.form.show();
    // Sent by hand in place of a right click. The menu opens without blocking, so the test goes on
    // and can look at it while it is visible.
    emit grid->customContextMenuRequested(QPoint(5, 5));
    QMenu* menu = w.form.MetaPiecesGridPopupMenu;
    EXPECT_TRUE(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Add new record");
    EXPECT_EQ(items[1]->text(), "Change selected record");
    EXPECT_EQ(items[2]->text(), "Delete selected record");
    menu->hide();

    // Plays the user for the new record: the dialog starts on ASCII, where the key is free text,
    // so the key is set as text and not picked from the list.
    w.answer = [](TMetaRecordEditorForm& d) {
        EXPECT_EQ(d.KeyTypeComboBox->currentText(), "ASCII");
        d.KeyComboBox->setEditText("Place");
        QTest::keyClicks(d.MetaValueEdit, "Hall 2");
        d.OkButton->click();
    };
    items[0]->trigger();
    EXPECT_EQ(w.dialogs, 1);
    ASSERT_EQ(grid->rowCount(), 3);
    // The added record becomes the current row, index 2 after the two that were there.
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(Cell(grid, 2, 1), "Place");
    // The third field of an added record is 0, while the records made at the start of the test
    // carry 1.
    EXPECT_EQ(w.records.back(), (MetaPiece{0, "Place", 0, "Hall 2"}));
    EXPECT_TRUE(w.form.metadata_modified);

    // Change and delete work on the current row, which the add has moved to the new record, so the
    // first row is chosen again.
    grid->setCurrentCell(0, 0);
    w.answer = [](TMetaRecordEditorForm& d) { d.CancelButton->click(); };
    items[1]->trigger();
    EXPECT_EQ(w.dialogs, 2);
    // Cancel leaves the record as it was, its third field included.
    EXPECT_EQ(w.records.front(), (MetaPiece{0, "A", 1, "a"}));

    // Row 0 is still current after the cancelled change, so A is deleted and B moves up into its
    // place.
    items[2]->trigger();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 1), "B");
    EXPECT_EQ(w.records.size(), 2u);
}

TEST(MetaInfoForm, ADoubleClickOpensTheEditorOnThatRecord) {
    // Declared before the Window and so destroyed after it; the form and the dialogs that name it
    // as parent are gone by then.
    QWidget main;
    // Shown first, because a widget gets its native window handle only then, and the transient
    // parent is compared with that handle below.
    main.show();
    Window w({{0, "A", 1, "a"}, {1, "0x131", 1, "App 2"}}, &main);
    w.form.show();
    w.answer = [&](TMetaRecordEditorForm& d) {
        EXPECT_EQ(d.windowTitle(), "Change meta record");
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        // A modal window of the main window: above it and the tool windows,
        // not above other programs; not the meta information window's, which
        // a minimise hides (the window manager would not bring it back).
        EXPECT_FALSE(d.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.parentWidget(), &main);
        // The script runs before the dialog is on screen. Without this show it would have no
        // window handle to ask for its transient parent.
        d.show();
        // A failed ASSERT leaves only this lambda, not the test; the dialog then goes unanswered
        // and the checks after the double click fail as well.
        ASSERT_NE(d.windowHandle(), nullptr);
        EXPECT_EQ(d.windowHandle()->transientParent(), main.windowHandle());
        EXPECT_EQ(testing_support::RaisesOnActivation(d), 1);
        EXPECT_EQ(d.KeyTypeComboBox->currentText(), "TIFF");
        EXPECT_EQ(d.KeyComboBox->currentText(), "Software");
        EXPECT_EQ(d.KeyComboBox->count(), 15);
        EXPECT_EQ(d.KeyEdit->text(), "0x131");
        EXPECT_TRUE(d.KeyEdit->isReadOnly());
        EXPECT_EQ(d.MetaValueEdit->text(), "App 2");
        // Qt emits activated only for a choice the user makes, not for setCurrentIndex, so the
        // signal is sent separately after the index is set.
        d.KeyComboBox->setCurrentIndex(0);
        emit d.KeyComboBox->activated(0);  // the user picks "Creator"
        EXPECT_EQ(d.KeyEdit->text(), "0x13b");
        d.OkButton->click();
    };
    DoubleClickRow(w.form.MetaPiecesGrid, 1);
    EXPECT_EQ(w.dialogs, 1);
    // Only the key has changed, from 0x131 to 0x13b; the value and the third field are those of
    // the old record.
    EXPECT_EQ(w.records[1], (MetaPiece{1, "0x13b", 1, "App 2"}));
    EXPECT_EQ(Cell(w.form.MetaPiecesGrid, 1, 1), "Creator");
}

TEST(MetaInfoForm, AFailureInACommandIsReportedAndTheGridStaysTrue) {
    // Created before the command runs, so that the error box is recorded here instead of waiting
    // on the screen for an answer.
    testing_support::RecordingDialogs boxes;
    Window w({{0, "A", 1, "a"}});
    // Stands for a failure in the middle of a command: the add has already appended its record
    // when the dialog throws. The exception must end in a message box and not reach the trigger
    // below.
    w.answer = [](TMetaRecordEditorForm&) { throw std::runtime_error("no room"); };
    w.form.AddNewMetaMenuItem->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "no room");
    // The record the add appended is shown, as the model holds it.
    ASSERT_EQ(w.records.size(), 2u);
    EXPECT_EQ(w.form.MetaPiecesGrid->rowCount(), 2);
    EXPECT_EQ(Cell(w.form.MetaPiecesGrid, 1, 0), "ASCII");
}

TEST(MetaRecordEditorForm, TheDialogFollowsTheUsersTyping) {
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    metainfo::MetaRecordEditor editor;
    // The editor only points at the reservations, so the list has to outlive it. Empty here, as no
    // private tags are used.
    editor.reservations = &reservations;
    metainfo::LoadRecordIntoEditor({2, "0x0010:0x0010", 1, "v"}, &editor);
    // The dialog works on this editor itself: its answer and the typed texts are read back from
    // the same object after Ok.
    TMetaRecordEditorForm d(editor, nullptr);
    EXPECT_EQ(d.KeyTypeComboBox->currentText(), "DICONDE-DR");
    EXPECT_EQ(d.KeyComboBox->currentText(), "Component Name");
    EXPECT_FALSE(d.KeyEdit->isReadOnly());

    d.show();
    // Selects the old tag so that the typing replaces it instead of being added to it.
    d.KeyEdit->selectAll();
    QTest::keyClicks(d.KeyEdit, "0028:0010");
    EXPECT_EQ(d.KeyEdit->text(), "0028:0010");
    // Typing the tag is enough: the type goes over from DICONDE-DR to DICOM and the list is
    // narrowed to the one name of 0028:0010. The text itself stays as typed, without 0x prefixes.
    EXPECT_EQ(d.KeyTypeComboBox->currentText(), "DICOM");
    EXPECT_EQ(Items(d.KeyComboBox), (std::vector<std::string>{"Rows"}));
    EXPECT_EQ(d.KeyComboBox->currentIndex(), 0);

    // Under ASCII the key list takes free text and the hex field goes away.
    d.KeyTypeComboBox->setCurrentIndex(0);
    emit d.KeyTypeComboBox->activated(0);
    EXPECT_TRUE(d.KeyComboBox->isEditable());
    EXPECT_FALSE(d.KeyEdit->isVisible());
    EXPECT_FALSE(d.KeyLabel->isVisible());
    QTest::keyClicks(d.KeyComboBox->lineEdit(), "Operator");
    // Nothing is selected first, so the w is added to the loaded v and the value becomes vw.
    QTest::keyClicks(d.MetaValueEdit, "w");
    d.OkButton->click();
    EXPECT_TRUE(editor.accepted);
    // A fresh record, so its key and value can come only from the editor and not from the record
    // loaded at the start.
    MetaPiece record;
    metainfo::WriteEditorIntoRecord(editor, &record);
    EXPECT_EQ(record, (MetaPiece{0, "Operator", 0, "vw"}));
}

// Under each key type the dialog shows its texts in full: the type and key
// lists hold their longest item, the hex tag its label and value.
TEST(MetaRecordEditorForm, EveryTextCanBeReadUnderEachKeyType) {
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    const MetaPiece records[] = {
        {0, "Operator", 0, "inspector"},     // free text, no hex tag
        {1, "0x13b", 1, "App 2"},            // a TIFF tag
        {2, "0x0010:0x0010", 1, "weld 7"},   // a DICONDE name
        {2, "0x0028:0x0010", 1, "512"},      // a DICOM name
    };
    for (const MetaPiece& r : records) {
        SCOPED_TRACE(r.key);
        metainfo::MetaRecordEditor editor;
        editor.reservations = &reservations;
        metainfo::LoadRecordIntoEditor(r, &editor);
        TMetaRecordEditorForm d(editor, nullptr);
        d.show();
        // Lets the pending layout and show events run, since the sizes measured next are final
        // only after them.
        QApplication::processEvents();
        EXPECT_THAT(testing_support::LegibilityProblems(d), ::testing::IsEmpty());
    }
}

// A new record's key is free text with no list to size the field by: it
// has room for a key of some twenty characters, in the dialog's own font.
TEST(MetaRecordEditorForm, AFreeTextKeyHasRoomForItsKey) {
    Window w({});
    w.answer = [](TMetaRecordEditorForm& d) {
        d.show();
        QApplication::processEvents();
        // lineEdit() is null for a combo box that cannot be edited, so the lines below depend on
        // this check.
        ASSERT_TRUE(d.KeyComboBox->isEditable());
        QLineEdit* key = d.KeyComboBox->lineEdit();
        // The longer text has 19 characters. The field is cleared before each, so the second text
        // is the one left in it when Ok is pressed, and the new record gets it as its key.
        for (const char* text : {"Inspector", "Inspector of weld 7"}) {
            key->clear();
            QTest::keyClicks(key, text);
            // The text has to fit with at least 4 pixels of the field's width to spare.
            EXPECT_LE(key->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), key->width() - 4) << text;
        }
        d.OkButton->click();
    };
    w.form.OnAddNewMetaCommand();
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0].key, "Inspector of weld 7");
}

// A 30 MB text is shown as its first 16 KiB and its length, in the cell and
// in the editor, whose value field is read-only and says why: typing into
// it changes nothing, and the Ok keeps the record whole.
TEST(MetaInfoForm, ALongTextIsShownCutAndKeptWhole) {
    // 30 << 20 is 31457280, the length given in the cut text; the part shown is 16 << 10, or
    // 16384, characters long.
    const std::string text = std::string(30 << 20, 'w');
    const std::string shown = std::string(16 << 10, 'w') + "... (31457280 bytes)";
    Window w({{1, "0x10e", 1, text}});
    EXPECT_EQ(Cell(w.form.MetaPiecesGrid, 0, 2), shown);
    w.answer = [&](TMetaRecordEditorForm& d) {
        EXPECT_EQ(d.MetaValueEdit->text().toStdString(), shown);
        EXPECT_TRUE(d.MetaValueEdit->isReadOnly());
        EXPECT_FALSE(d.ValueNoteLabel->isHidden());
        EXPECT_EQ(d.ValueNoteLabel->text().toStdString(),
                  "The value is 31457280 bytes long and shown cut, so it cannot be edited here; Ok keeps it whole.");
        d.MetaValueEdit->setFocus();
        QTest::keyClicks(d.MetaValueEdit, "typo fixed");
        EXPECT_EQ(d.MetaValueEdit->text().toStdString(), shown);
        d.OkButton->click();
    };
    // The model's row 1 stands for the record at index 0, the only one here. The command is called
    // directly, so the row is set without a click in the grid.
    w.form.model.selected_row = 1;
    w.form.OnChangeSelectedMetaCommand();
    EXPECT_EQ(w.dialogs, 1);
    ASSERT_EQ(w.records.size(), 1u);
    // The length on its own first: a record that was cut fails here with two short numbers.
    EXPECT_EQ(w.records[0].value.size(), text.size());
    EXPECT_EQ(w.records[0], (MetaPiece{1, "0x10e", 1, text}));
    EXPECT_EQ(Cell(w.form.MetaPiecesGrid, 0, 2), shown);
}

// Enter in any field presses Ok, Escape presses Cancel.
TEST(MetaRecordEditorForm, EnterPressesOkAndEscapeCancels) {
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    struct Case {
        const char* name;
        Qt::Key key;
        bool accepted;
    };
    for (const Case& t : {Case{"Enter", Qt::Key_Return, true}, Case{"keypad Enter", Qt::Key_Enter, true},
                          Case{"Escape", Qt::Key_Escape, false}}) {
        // Field 0 is the value and field 1 the hex tag; each key is tried in both, with a new
        // editor and dialog for each try.
        for (int field = 0; field < 2; ++field) {
            SCOPED_TRACE(std::string(t.name) + (field ? " in the hex field" : " in the value field"));
            metainfo::MetaRecordEditor editor;
            editor.reservations = &reservations;
            metainfo::LoadRecordIntoEditor({2, "0x0010:0x0010", 1, "v"}, &editor);
            // Starts as the opposite of what is expected, so a key that does nothing cannot pass:
            // for Escape it begins as true and has to become false.
            editor.accepted = !t.accepted;
            TMetaRecordEditorForm d(editor, nullptr);
            d.show();
            QLineEdit* edit = field ? d.KeyEdit : d.MetaValueEdit;
            edit->setFocus();
            QTest::keyClick(edit, t.key);
            // A dialog's result is Rejected before it has been answered, so for Escape this check
            // says little; the visibility and the accepted flag carry the proof.
            EXPECT_EQ(d.result(), t.accepted ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(editor.accepted, t.accepted);
        }
    }
}

TEST(MetaInfoForm, APublicDicomSampleListsItsRecordsWithNames) {
    const std::string dir = testing_support::RealDataDir();
    if (dir.empty()) GTEST_SKIP() << "no sample folder";
    testing_support::RecordingDialogs boxes;
    for (const char* name : {"dicom/CT_small.dcm", "dicom/MR_small.dcm"}) {
        SCOPED_TRACE(name);
        ip::RasterImage<unsigned short> image;
        LoadImage((dir + "/" + name).c_str(), &image, nullptr);
        ASSERT_FALSE(image.metadata.empty());
        // The Window takes its own copy of the records, so image.metadata stays as loaded and
        // serves for the comparison below.
        Window w(image.metadata);
        QTableWidget* grid = w.form.MetaPiecesGrid;
        ASSERT_EQ(grid->rowCount(), static_cast<int>(image.metadata.size()));
        // Counts the DICONDE-DR rows. At least one is needed, or a lookup that called all of them
        // DICOM would pass the check inside the loop.
        int known = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const std::string type = Cell(grid, r, 0);
            EXPECT_TRUE(type == "DICONDE-DR" || type == "DICOM") << r << " " << type;
            EXPECT_FALSE(Cell(grid, r, 1).empty()) << r;
            // Every row is named, never left with its raw key.
            EXPECT_NE(Cell(grid, r, 1), image.metadata[static_cast<std::size_t>(r)].key) << r;
            known += type == "DICONDE-DR";
        }
        EXPECT_GT(known, 0);
    }
}

class MetaInfoInProgram : public ::testing::Test, protected testing_support::WithProgram {
protected:
    // The registrator reads the settings path from the environment, so the variable is set before
    // it is created. Each test thus starts with settings of its own in a new folder.
    MetaInfoInProgram() {
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
    }
    ~MetaInfoInProgram() override {
        EndProgram();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    TempDir dir;
    testing_support::RecordingDialogs dialogs;
};

TEST_F(MetaInfoInProgram, TheViewItemTogglesTheWindowAndItsCheckMark) {
    QAction* item = Main().MetaInfoMenuItem;
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(Windows().meta_info->isVisible());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(Windows().meta_info->isVisible());
    EXPECT_FALSE(item->isChecked());
    // Shown or hidden another way, the mark follows.
    Windows().meta_info->show();
    EXPECT_TRUE(item->isChecked());
    Windows().meta_info->close();
    EXPECT_FALSE(item->isChecked());
}

TEST_F(MetaInfoInProgram, ThePlacementFollowsTheMainWindowsLowerRightCorner) {
    Main().setGeometry(40, 40, 300, 200);
    Windows().meta_info->show();
    // Below the main window: a place over its bars would not come back.
    Windows().meta_info->setGeometry(120, 300, 210, 160);
    // Taken from the window and not from the numbers above: setGeometry places the inner area,
    // while pos() counts the frame.
    const QPoint before = Windows().meta_info->pos();
    // Hiding the window is what stores its placement; the registrator is read straight afterwards.
    Windows().meta_info->hide();
    int top = 0, left = 0, height = 0, width = 0;
    ASSERT_TRUE(AppRegistrator->FetchInt("meta_panel_top", &top));
    AppRegistrator->FetchInt("meta_panel_left", &left);
    AppRegistrator->FetchInt("meta_panel_height", &height);
    AppRegistrator->FetchInt("meta_panel_width", &width);
    // From the main window frame's lower right corner.
    const QRect main = Main().frameGeometry();
    // Without window frames the main window's corner is at 40 + 300 = 340 and 40 + 200 = 240, so
    // the panel at (120, 300) is stored as top 60 and left -220. The sum is used because
    // QRect::bottom() is one less.
    EXPECT_EQ(top, before.y() - (main.y() + main.height()));
    EXPECT_EQ(left, before.x() - (main.x() + main.width()));
    EXPECT_EQ(height, 160);
    EXPECT_EQ(width, 210);

    // While the panel is hidden the main window moves and the panel gets another size. Showing it
    // must put it back at the stored distance from the new corner, and with the stored size
    // instead of 100 x 100.
    Main().move(Main().x() + 30, Main().y() + 20);
    Windows().meta_info->resize(100, 100);
    Windows().meta_info->show();
    EXPECT_EQ(Windows().meta_info->pos(), before + QPoint(30, 20));
    EXPECT_EQ(Windows().meta_info->size(), QSize(210, 160));
}

TEST_F(MetaInfoInProgram, EditsAreAskedAboutBeforeTheyAreDiscarded) {
    Main().image.metadata = {{0, "A", 1, "a"}, {0, "B", 1, "b"}};
    Main().OnImageReplaced();
    Main().MarkUnmodified();
    ASSERT_EQ(Windows().meta_info->MetaPiecesGrid->rowCount(), 2);
    // With nothing edited the answer is yes, and no box is shown.
    EXPECT_TRUE(Main().ConfirmDiscardChanges());
    EXPECT_TRUE(dialogs.boxes.empty());
    Windows().meta_info->MetaPiecesGrid->setCurrentCell(0, 0);
    Windows().meta_info->DeleteSelectedMetaMenuItem->trigger();
    EXPECT_EQ(Main().image.metadata, (std::vector<MetaPiece>{{0, "B", 1, "b"}}));
    // The answer for the next box. Cancel means the changes are kept, so the question returns
    // false.
    dialogs.answers = {platform::Answer::Cancel};
    EXPECT_FALSE(Main().ConfirmDiscardChanges());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // A plain image load keeps the flag: the records' edits are still unsaved.
    Main().OnImageReplaced();
    EXPECT_TRUE(Windows().meta_info->metadata_modified);
}

TEST_F(MetaInfoInProgram, ASavedDatasetHoldsTheEditsAndLoadsBackUnmodified) {
    TViewerForm& v = Main();
    v.image.resize(4, 3);
    for (std::size_t i = 0; i < 12; ++i) v.image.data[i] = static_cast<unsigned short>(100 + i);
    v.image.metadata = {{0, "operator", 1, "A. N."}, {0, "place", 1, "Hall 2"}};
    v.OnImageReplaced();
    v.SaveImageAs(dir.file("part.tif"), 1);
    // The edit comes after the TIFF was written, so the dataset is the only place where it can be
    // saved.
    Windows().meta_info->MetaPiecesGrid->setCurrentCell(0, 0);
    Windows().meta_info->DeleteSelectedMetaMenuItem->trigger();
    ASSERT_TRUE(Windows().meta_info->metadata_modified);

    const std::string file = dir.file("inspection.vms");
    v.ExecuteCommand("save_dataset_as \"" + file + "\"");
    // Emptied in between, so that what is found after the load comes from the file.
    v.ClearImage();
    v.ExecuteCommand("load \"" + file + "\"");
    std::size_t places = 0, operators = 0;
    for (const MetaPiece& m : v.image.metadata) {
        // Each comparison adds 0 or 1. Counting shows a doubled record as well as a lost one.
        places += m.key == "place";
        operators += m.key == "operator";
    }
    EXPECT_EQ(places, 1u);
    EXPECT_EQ(operators, 0u);  // the TIFF itself carries none of these records
    EXPECT_FALSE(Windows().meta_info->metadata_modified);
    // Compared with the loaded records and not with a fixed 1, as the load may bring records of
    // the TIFF too.
    EXPECT_EQ(Windows().meta_info->MetaPiecesGrid->rowCount(), static_cast<int>(v.image.metadata.size()));
}


TEST(MetaInfoForm, EveryTextCanBeReadAndTheTypeColumnHoldsEachKind) {
    // Holds each kind the type column can be asked to show here, and a tag of group 0x0011 beside
    // the named ones.
    Window w({{1, "0x13b", 1, "scanner"}, {2, "0x0010:0x0010", 1, "Blade 7"}, {2, "0x0011:0x1234", 1, "x"},
              {0, "Operator", 1, "Smith"}});
    w.form.show();
    EXPECT_THAT(testing_support::LegibilityProblems(w.form, {.cells = {{w.form.MetaPiecesGrid, {0}}}}),
                ::testing::IsEmpty());
}

}  // namespace

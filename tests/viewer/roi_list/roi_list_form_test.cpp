// The region list window in the whole program offscreen: its tool buttons
// issue change_tool and follow the main window's tool, a press on a grid row
// issues activate_roi, typed cells reach the records and the discard
// question, the region words and the pixel size reach the grid, datasets
// keep the list, the pop-up menu and the placement beside the main window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "services/registrator.h"
#include "support/program_case.h"
#include "support/test_support.h"
#include "support/window_legibility.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

using measurement::RoiKind;

namespace {

class RoiListInProgram : public testing_support::ProgramCase {
protected:
    std::string Cell(int row, int column) const {
        const QTableWidgetItem* item = Windows().roi_list->RoiList->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    void Run(const std::string& line) { Main().ExecuteCommand(line); }
    std::size_t Logged() const { return Windows().console->model.Lines().size(); }
    // The grid shows the records' cells, one row each, the active one current.
    void ExpectGridMirrorsRecords() const {
        const auto& rois = Windows().roi_list->Rois();
        ASSERT_EQ(Windows().roi_list->RoiList->rowCount(), int(rois.size()));
        for (std::size_t i = 0; i < rois.size(); ++i) {
            EXPECT_EQ(Cell(int(i), 0), rois[i].id) << i;
            EXPECT_EQ(Cell(int(i), 1), rois[i].description) << i;
            EXPECT_EQ(Cell(int(i), 2), rois[i].value) << i;
        }
        if (Windows().roi_list->ActiveIndex() >= 0) {
            EXPECT_EQ(Windows().roi_list->RoiList->currentRow(),
                      Windows().roi_list->ActiveIndex());
        }
    }
    // A 6 x 5 image saved as a 16-bit TIFF, the viewed image's file.
    void SavedImage(const std::string& file) {
        TViewerForm& v = Main();
        v.image.resize(6, 5);
        for (std::size_t i = 0; i < v.image.data.size(); ++i) v.image.data[i] = static_cast<unsigned short>(100 + i);
        v.OnImageReplaced();
        v.SaveImageAs(file, 1);
    }

};

}  // namespace

TEST_F(RoiListInProgram, ToolButtonsIssueChangeToolAndFollowTheMainWindowsTool) {
    QToolButton* buttons[] = {
        Windows().roi_list->ProfilerToolButton, Windows().roi_list->DensitometerToolButton,
        Windows().roi_list->StatisticsToolButton, Windows().roi_list->RectAnotationToolButton,
        Windows().roi_list->CircAnotationToolButton};
    EXPECT_TRUE(Windows().roi_list->DummyToolButton->isChecked());
    for (int mode = 3; mode <= 7; ++mode) {
        SCOPED_TRACE(mode);
        QToolButton* b = buttons[mode - 3];
        ASSERT_TRUE(b->isEnabled());
        b->click();
        EXPECT_EQ(viewer::MouseModeCode(Main().mouse_mode), mode);
        EXPECT_EQ(LastLogged(), "change_tool " + std::to_string(mode));
        for (QToolButton* other : buttons) EXPECT_EQ(other->isChecked(), other == b);
    }
    // The main window's tool changes by other roads: the list's buttons follow.
    Main().SetMouseMode(viewer::MouseMode::HistogramOptimization);
    EXPECT_TRUE(Windows().roi_list->DummyToolButton->isChecked());
    for (QToolButton* b : buttons) EXPECT_FALSE(b->isChecked());
    Run("change_tool 6");
    EXPECT_TRUE(Windows().roi_list->RectAnotationToolButton->isChecked());
    Main().SetMouseMode(viewer::MouseMode::Cropping);
    EXPECT_TRUE(Windows().roi_list->DummyToolButton->isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RoiListInProgram, APressOnARowActivatesItsRegionByCommandAndAProgramChangeIssuesNothing) {
    Windows().roi_list->show();
    Run("add_roi");
    Run("add_roi");
    ExpectGridMirrorsRecords();
    EXPECT_EQ(Cell(0, 0), "Roi0");
    EXPECT_EQ(Cell(2, 0), "Roi2");
    // The command changed the current row: nothing more was issued.
    EXPECT_EQ(LastLogged(), "add_roi ");
    const std::size_t before = Logged();

    QTableWidget* grid = Windows().roi_list->RoiList;
    const QRect cell = grid->visualItemRect(grid->item(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Windows().roi_list->ActiveIndex(), 0);
    EXPECT_EQ(LastLogged(), "activate_roi 0");
    EXPECT_EQ(Logged(), before + 1);
    ExpectGridMirrorsRecords();

    // Under a measurement tool the active row's press issues nothing.
    Run("change_tool 6");
    const std::size_t logged = Logged();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Logged(), logged);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RoiListInProgram, RegionWordsAndThePixelSizeReachTheGrid) {
    Run("circ_anotation_win 100 100 10");
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::CircAnotation);
    EXPECT_EQ(Cell(0, 2), "20pix D");
    Run("add_roi");
    Run("rect_anotation_win 0 5 5 3 20 40");
    EXPECT_EQ(Cell(1, 2), "16x36pix");
    Run("set_pixelsize 0.05");
    EXPECT_EQ(Cell(0, 2), "1mm D");
    EXPECT_EQ(Cell(1, 2), "0.8x1.8mm");
    Run("set_pixelsize 0");
    EXPECT_EQ(Cell(1, 2), "16x36pix");
    ExpectGridMirrorsRecords();

    // No active region: statistics_win only switches the tool.
    Run("activate_roi 7");
    EXPECT_EQ(Windows().roi_list->ActiveIndex(), -1);
    Run("statistics_win 1 2 3 4");
    EXPECT_EQ(Main().mouse_mode, viewer::MouseMode::Statistics);
    EXPECT_EQ(Windows().roi_list->Rois()[0].roi.kind, RoiKind::circular_anotation);
    EXPECT_EQ(Windows().roi_list->Rois()[1].roi.kind, RoiKind::rectangular_anotation);
    // Nor does del_active_roi fail.
    Run("del_active_roi");
    EXPECT_EQ(Windows().roi_list->Rois().size(), 2u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RoiListInProgram, TypedCellsReachTheRecordsAndTheDiscardQuestion) {
    Run("add_roi");
    Windows().roi_list->ClearDatasetModified();
    Main().MarkUnmodified();
    EXPECT_TRUE(Main().ConfirmDiscardChanges());
    EXPECT_TRUE(dialogs.boxes.empty());

    const std::size_t logged = Logged();
    Windows().roi_list->RoiList->item(1, 1)->setText(QStringLiteral("weld seam"));
    EXPECT_EQ(Windows().roi_list->Rois()[1].description, "weld seam");
    EXPECT_TRUE(Windows().roi_list->DatasetModified());
    EXPECT_EQ(Logged(), logged);
    dialogs.answers = {platform::Answer::Cancel};
    EXPECT_FALSE(Main().ConfirmDiscardChanges());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "You are about to discard changes you made in the current measurement dataset. Sure to proceed?");

    // Under tool 7 the active row's Value becomes the circle's own text.
    Run("circ_anotation_win 10 10 4");
    Windows().roi_list->RoiList->item(1, 2)->setText(QStringLiteral("pore"));
    Run("circ_anotation_win 10 10 6");
    EXPECT_EQ(Cell(1, 2), "pore");
    EXPECT_TRUE(Windows().roi_list->Rois()[1].roi.circ_anotation.custom_text);
}

TEST_F(RoiListInProgram, ADatasetKeepsTheListAndLoadsWithTheLastRegionActive) {
    const std::string image = dir.file("part.tif");
    SavedImage(image);
    Run("circ_anotation_win 3 2 2");
    Run("add_roi");
    Run("rect_anotation_win 0 1 1 3 4 3");
    Windows().roi_list->RoiList->item(0, 1)->setText(QStringLiteral("pore"));
    Run("add_roi");
    const std::vector<measurement::RoiRecord> saved = Windows().roi_list->Rois();
    Main().MarkUnmodified();
    const std::string file = dir.file("inspection.vms");
    Run("save_dataset_as \"" + file + "\"");
    EXPECT_FALSE(Windows().roi_list->DatasetModified());

    Run("clear");
    EXPECT_EQ(Windows().roi_list->Rois().size(), 1u);
    Run("load \"" + file + "\"");
    const auto& loaded = Windows().roi_list->Rois();
    ASSERT_EQ(loaded.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(loaded[i].id, saved[i].id) << i;
        EXPECT_EQ(loaded[i].description, saved[i].description) << i;
        EXPECT_EQ(loaded[i].value, saved[i].value) << i;
        EXPECT_EQ(loaded[i].roi.kind, saved[i].roi.kind) << i;
    }
    EXPECT_EQ(Cell(0, 2), "4pix D");
    EXPECT_EQ(Cell(1, 2), "4x3pix");
    EXPECT_EQ(Windows().roi_list->ActiveIndex(), 2);
    EXPECT_FALSE(Windows().roi_list->DatasetModified());
    EXPECT_TRUE(Windows().roi_list->isVisible());
    ExpectGridMirrorsRecords();
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RoiListInProgram, PopupMenuAndButtonsAddDeleteAndCopy) {
    const QList<QAction*> items = Windows().roi_list->PopupMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Add New Roi");
    EXPECT_EQ(items[1]->text(), "Delete Current Roi");
    EXPECT_EQ(items[2]->text(), "Copy ROI List to Clipboard");

    items[0]->trigger();
    EXPECT_EQ(LastLogged(), "add_roi ");
    EXPECT_EQ(Windows().roi_list->Rois().size(), 2u);
    Run("rect_anotation_win 0 5 5 3 20 40");
    // The main window's Delete button asks for a measured region; No keeps it.
    dialogs.answers = {platform::Answer::No};
    Main().DeleteRoiToolButton->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(Windows().roi_list->Rois().size(), 2u);
    dialogs.answers = {platform::Answer::Yes};
    items[1]->trigger();
    EXPECT_EQ(LastLogged(), "del_active_roi ");
    EXPECT_EQ(Windows().roi_list->Rois().size(), 1u);
    Main().AddNewRoiToolButton->trigger();
    EXPECT_EQ(Windows().roi_list->Rois().size(), 2u);

    Windows().roi_list->CopyToClipboardToolButton->click();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->text().toStdString(), "ID\tDescription\tValue\r\nRoi0\t\t\r\nRoi1\t\t\r\n");
    ExpectGridMirrorsRecords();
}

// Each item of the grid's menu runs its own command: add, then copy the two
// regions, then delete the active one. The clipboard is emptied before each
// item, so only the copy item may fill it.
TEST_F(RoiListInProgram, EachPopupItemRunsItsCommand) {
    const QList<QAction*> items = Windows().roi_list->PopupMenu->actions();
    ASSERT_EQ(items.size(), 3);
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const struct {
        int item;
        std::size_t regions;
        std::string clipboard;
    } cases[] = {
        {0, 2, ""},
        {2, 2, "ID\tDescription\tValue\r\nRoi0\t\t\r\nRoi1\t\t\r\n"},
        {1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(items[c.item]->text().toStdString());
        clipboard->clear();
        dialogs.answers = {platform::Answer::Yes};
        items[c.item]->trigger();
        EXPECT_EQ(Windows().roi_list->Rois().size(), c.regions);
        EXPECT_EQ(clipboard->text().toStdString(), c.clipboard);
    }
    ExpectGridMirrorsRecords();
}

TEST_F(RoiListInProgram, TheViewItemShowsTheWindowAndThePlacementFollowsTheMainWindow) {
    // Neither the start-up show and hide nor a focus loss before the first
    // show store a placement: the first show goes beside the main window.
    Windows().roi_list->SavePlacement(AppRegistrator);
    int stored = 0;
    EXPECT_FALSE(AppRegistrator->FetchInt("roi_panel_top", &stored));
    QAction* item = Main().RoiListMenuItem;
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(Windows().roi_list->isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Main().RoiListToolButton->isChecked());

    Main().setGeometry(40, 40, 300, 200);
    // Below the main window: a place over its bars would not come back.
    Windows().roi_list->setGeometry(120, 300, 400, 180);
    const QPoint before = Windows().roi_list->pos();
    item->trigger();
    EXPECT_FALSE(Windows().roi_list->isVisible());
    EXPECT_FALSE(item->isChecked());
    int top = 0, left = 0, height = 0, width = 0;
    ASSERT_TRUE(AppRegistrator->FetchInt("roi_panel_top", &top));
    AppRegistrator->FetchInt("roi_panel_left", &left);
    AppRegistrator->FetchInt("roi_panel_height", &height);
    AppRegistrator->FetchInt("roi_panel_width", &width);
    // From the main window frame's lower right corner.
    const QRect main = Main().frameGeometry();
    EXPECT_EQ(top, before.y() - (main.y() + main.height()));
    EXPECT_EQ(left, before.x() - (main.x() + main.width()));
    EXPECT_EQ(height, 180);
    EXPECT_EQ(width, 400);

    Main().move(Main().x() + 30, Main().y() + 20);
    Windows().roi_list->resize(330, 150);
    Windows().roi_list->show();
    EXPECT_EQ(Windows().roi_list->pos(), before + QPoint(30, 20));
    EXPECT_EQ(Windows().roi_list->size(), QSize(400, 180));
}

TEST_F(RoiListInProgram, EveryTextCanBeReadAndTheValueColumnHoldsAMeasurement) {
    Run("add_roi");
    Windows().roi_list->Model().SetRoiValue(1, "6.52 +/- 0.41 mm");
    Windows().roi_list->show();
    ASSERT_EQ(Cell(1, 2), "6.52 +/- 0.41 mm");
    EXPECT_THAT(testing_support::LegibilityProblems(*Windows().roi_list,
                                                    {.cells = {{Windows().roi_list->RoiList, {0, 2}}}}),
                ::testing::IsEmpty());
}

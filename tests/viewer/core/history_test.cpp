// Recent lists over a temporary settings file: move to front, overflow,
// removal, the empty entry, the menu texts and two lists sharing one store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/core/history.h"

using testing_support::TempDir;

namespace {

// Runs recent lists against a settings store in a temporary folder and checks the entries, the
// menu items and the stored values. The fixture points the settings variable at the temporary file
// before it opens the store, and a test then builds its History over that store. A recording menu
// keeps the last state set for each item number, while tests that do not look at the menu pass
// nullptr.
struct MenuItem {
    std::string caption, hint;
    bool enabled = true;
};

class RecordingMenu final : public viewer::HistoryMenu {
public:
    void SetHistoryItem(int item, const std::string& caption, const std::string& hint, bool enabled) override {
        // A later call replaces the earlier one, so the map's size counts the different items that
        // were set.
        items[item] = {caption, hint, enabled};
    }
    std::map<int, MenuItem> items;
};

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() {
        // Set before the store is created on the next line, so that the store is opened with the
        // temporary path in place.
        setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
        store = std::make_unique<Registrator>(kAppRegistryKeyPath);
    }
    ~HistoryTest() override { unsetenv("VUMA_SETTINGS_FILE"); }

    // Fills the list with "e0" (front) .. "e11".
    void Fill(History& h) {
        // Counts down because an added entry goes to the front: e11 is added first and ends last,
        // e0 is added last and ends in front.
        for (int i = 11; i >= 0; --i) h.Add(std::string("e").append(std::to_string(i)));
    }
    static std::vector<std::string> Names(std::initializer_list<int> idx) {
        std::vector<std::string> v;
        // A negative index stands for an empty entry: {11, -1} gives "e11" and "".
        for (int i : idx) v.push_back(i < 0 ? std::string() : std::string("e").append(std::to_string(i)));
        return v;
    }

    // Declared before store and so destroyed after it: the folder outlives the store that uses a
    // file in it.
    TempDir dir;
    std::unique_ptr<Registrator> store;
};

}  // namespace

TEST_F(HistoryTest, AFreshStoreShowsTwelveDisabledEmptyItems) {
    RecordingMenu menu;
    History h(store.get(), "data_history_item", &menu, 0, 12);
    ASSERT_EQ(menu.items.size(), 12u);
    for (auto& [i, item] : menu.items) {
        EXPECT_EQ(item.caption, "...");
        EXPECT_EQ(item.hint, "<empty>");
        EXPECT_FALSE(item.enabled);
    }
    EXPECT_EQ(h.Get(0), "");
    // One past the last index, 11; like -1 it gives an empty text.
    EXPECT_EQ(h.Get(12), "");
    EXPECT_EQ(h.Get(-1), "");
}

TEST_F(HistoryTest, AddMovesToFrontAndDropsTheOldestOfAFullList) {
    RecordingMenu menu;
    // The list starts at menu item 3, so entry 0 appears as menu.items[3] below.
    History h(store.get(), "dir_history_item", &menu, 3, 12);
    Fill(h);
    // e5 is already at index 5: it moves to the front, e0 to e4 shift down by one, and e6 to e11
    // stay where they are.
    h.Add("e5");
    EXPECT_EQ(h.Entries(), Names({5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
    // A thirteenth text in a list of twelve: e11 drops off the end, which leaves e10 last.
    h.Add("new");
    EXPECT_EQ(h.Entries().front(), "new");
    EXPECT_EQ(h.Entries().back(), "e10");
    h.Add("NEW");  // compared exactly: another entry
    EXPECT_EQ(h.Get(0), "NEW");
    EXPECT_EQ(h.Get(1), "new");
    EXPECT_EQ(menu.items[3].caption, "NEW");
    EXPECT_EQ(menu.items[3].hint, "NEW");
    EXPECT_TRUE(menu.items[3].enabled);
    std::string stored;
    ASSERT_TRUE(store->FetchString("dir_history_item0", &stored));
    EXPECT_EQ(stored, "NEW");
}

TEST_F(HistoryTest, RemoveClosesTheGapAndAppendsAnEmptyEntry) {
    History h(store.get(), "data_history_item", nullptr, 0, 12);
    Fill(h);
    h.Remove("e0");
    EXPECT_EQ(h.Entries(), Names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}));
    h.Remove("absent");
    EXPECT_EQ(h.Entries(), Names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}));
    // Starts as "x" so that the empty text expected below must come from the store.
    std::string stored = "x";
    ASSERT_TRUE(store->FetchString("data_history_item11", &stored)) << "every value is written";
    EXPECT_EQ(stored, "");
}

TEST_F(HistoryTest, AnEmptyTextIsNeverRecorded) {
    History h(store.get(), "dir_history_item", nullptr, 0, 12);
    Fill(h);
    h.Add("");  // the folder of a name without one
    EXPECT_EQ(h.Entries(), Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(HistoryTest, TwoInstancesShareOneStore) {
    History mine(store.get(), "data_history_item", nullptr, 0, 12);
    mine.Add("a");
    Registrator other_store(kAppRegistryKeyPath);
    History other(&other_store, "data_history_item", nullptr, 0, 12);
    other.Add("b");  // the other instance, after mine last read
    // The list must take in the stored "b" before it adds "c"; writing back from its own older
    // copy would give c, a and lose "b".
    mine.Add("c");
    EXPECT_EQ(mine.Get(0), "c");
    EXPECT_EQ(mine.Get(1), "b");
    EXPECT_EQ(mine.Get(2), "a");
}

// History: a most-recently-used list of texts kept in the settings store and
// shown in a run of menu items. It re-reads the store before every change and
// writes all entries after it, so running instances share one list.
#pragma once

#include <string>
#include <vector>

class Registrator;

namespace viewer {

// The menu items one list shows (the widgets side implements it).
class HistoryMenu {
public:
    virtual ~HistoryMenu() = default;
    virtual void SetHistoryItem(int item, const std::string& caption, const std::string& hint, bool enabled) = 0;
};

}  // namespace viewer

class History {
public:
    // store and menu are not owned; either may be null (nothing is read or shown).
    History(Registrator* store, std::string stem, viewer::HistoryMenu* menu, int first_item, int count);
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    void SetSize(int count);
    void Load();
    void Save();
    void UpdateMenu();
    // Moves or inserts text at the front. An empty text is not recorded.
    void Add(const std::string& text);
    void Remove(const std::string& text);
    // Entry index, or "" beyond the end.
    std::string Get(int index) const;

    const std::vector<std::string>& Entries() const { return entries; }

private:
    std::vector<std::string> entries;
    Registrator* store;
    std::string stem;
    viewer::HistoryMenu* menu;
    int first_item;
};

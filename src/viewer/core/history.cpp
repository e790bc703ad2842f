/*
 * Keeps a list of texts, newest first, in which an empty string is a free slot. Add and Remove
 * both run Load, an edit in memory, Save and UpdateMenu, and the edit leaves the length as it was.
 * Entry i is stored under the stem followed by i and shown at menu item first_item + i.
 */
#include "viewer/core/history.h"

#include <algorithm>

#include "services/registrator.h"

History::History(Registrator* store_, std::string stem_, viewer::HistoryMenu* menu_, int first_item_, int count)
    : store(store_), stem(std::move(stem_)), menu(menu_), first_item(first_item_) {
    SetSize(count);
    Load();
}

// A negative count gives an empty list. Neither the store nor the menu is touched here.
void History::SetSize(int count) { entries.resize(std::size_t(std::max(count, 0))); }

void History::Load() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string value;
        entries[i] = (store && store->FetchString(stem + std::to_string(i), &value)) ? value : std::string();
    }
    UpdateMenu();
}

void History::Save() {
    if (!store) return;
    // One write of the settings file for the whole list.
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) values.emplace_back(stem + std::to_string(i), entries[i]);
    store->StoreStrings(values);
}

void History::UpdateMenu() {
    if (!menu) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        if (e.empty())
            menu->SetHistoryItem(first_item + int(i), "...", "<empty>", false);
        else
            menu->SetHistoryItem(first_item + int(i), e, e, true);
    }
}

void History::Add(const std::string& text) {
    // An empty entry would push a real one out and show only "..." (a name
    // without a folder has an empty directory part).
    if (text.empty()) return;
    Load();
    if (entries.empty()) return;
    // With {a, b, c}, adding b gives {b, a, c}, while adding d drops c and gives {d, a, b}.
    auto found = std::find(entries.begin(), entries.end(), text);
    if (found != entries.end())
        entries.erase(found);
    else
        entries.pop_back();
    entries.insert(entries.begin(), text);
    Save();
    UpdateMenu();
}

void History::Remove(const std::string& text) {
    Load();
    auto found = std::find(entries.begin(), entries.end(), text);
    if (found != entries.end()) {
        entries.erase(found);
        // The blank keeps the length, so Save also overwrites the last stored key: {a, b, c}
        // without a becomes {b, c, ""}.
        entries.push_back(std::string());
    }
    Save();
    UpdateMenu();
}

std::string History::Get(int index) const {
    if (index < 0 || std::size_t(index) >= entries.size()) return {};
    return entries[std::size_t(index)];
}

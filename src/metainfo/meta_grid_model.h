// The meta information window's state and commands without widgets: the grid
// rows over the viewed image's metadata records, the private blocks those
// records reserve, the modified flag, and add, change and delete of records.
// The window mirrors the rows and forwards its menu and double click here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/known_meta_keys.h"
#include "metainfo/meta_record_editor.h"

namespace metainfo {

using GridRow = std::array<std::string, 3>;  // kind word, key name, value as shown (ShownValue)

// Shows the editor modally; it has been loaded and comes back with accepted
// set or cleared. The window's runner places and runs the dialog; tests
// answer it directly.
using EditorRunner = std::function<void(MetaRecordEditor& editor)>;

class MetaGridModel {
public:
    explicit MetaGridModel(EditorRunner runner = {});

    // The viewed image's records; not owned, set once at start-up.
    std::vector<ip::MetaPiece>* meta_pieces = nullptr;
    std::vector<ip::KnownPrivateCreatorItem> reservations;
    bool metadata_modified = false;
    // The selected grid row (row 0 is the header; the window's table row + 1).
    int selected_row = 1;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const GridRow& Row(int r) const { return rows_.at(static_cast<std::size_t>(r)); }
    // How many fills ran so far; a change whose editor outlived a fill is dropped.
    unsigned fill_count() const { return fill_count_; }

    void ClearGrid();
    void FillGrid();

    void OnAddNewMetaCommand();
    void OnChangeSelectedMetaCommand();
    void OnDeleteSelectedMetaCommand();

private:
    bool RowsMatchRecords() const;
    void ClearRows();
    GridRow NameRecord(const ip::MetaPiece& record, bool reserve);

    EditorRunner runner_;
    std::vector<GridRow> rows_;
    unsigned fill_count_ = 0;
};

}  // namespace metainfo

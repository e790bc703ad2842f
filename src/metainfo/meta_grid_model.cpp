#include "metainfo/meta_grid_model.h"

#include "metainfo/meta_keys.h"
#include "metainfo/shown_value.h"

namespace metainfo {

namespace {

const GridRow kHeader = {"Type", "Tag", "Value"};

// True when the record is the creator element of a reserved block whose
// identifier occurs in value.
bool IsReservedCreator(const ip::MetaPiece& record, const std::string& value,
                       const std::vector<ip::KnownPrivateCreatorItem>& reservations) {
    ip::DicomTagKey tag;
    return record.key_type == ip::MetaPiece::dicom_tag && ReadDicomKey(record.key, &tag) &&
           ip::FindKnownPrivateCreator(tag, value, reservations, nullptr);
}

}  // namespace

MetaGridModel::MetaGridModel(EditorRunner runner) : runner_(std::move(runner)) { ClearGrid(); }

void MetaGridModel::ClearRows() {
    rows_.assign(2, GridRow{});
    rows_[0] = kHeader;
}

void MetaGridModel::ClearGrid() {
    ClearRows();
    reservations.clear();
    metadata_modified = false;
}

GridRow MetaGridModel::NameRecord(const ip::MetaPiece& record, bool reserve) {
    GridRow row;
    row[2] = ShownValue(record.value);
    if (record.key_type == ip::MetaPiece::tiff_tag) {
        row[0] = kTiffWord;
        unsigned number = 0;
        const ip::KnownTiffTag* known = ReadTiffKey(record.key, &number) ? FindTiffTagName(number) : nullptr;
        row[1] = known ? known->name : record.key;
    } else if (record.key_type == ip::MetaPiece::dicom_tag) {
        ip::DicomTagKey tag;
        if (ReadDicomKey(record.key, &tag)) {
            if (reserve) ip::ReserveKnownPrivateCreator(tag, record.value, &reservations);
            const char* name = nullptr;
            if (ip::LookupKnownTagName(tag, record.value, reservations, &name, nullptr)) {
                row[0] = kDicondeWord;
                row[1] = name;
            } else {
                row[0] = kDicomWord;
                row[1] = DictionaryTagName(tag);
            }
        } else {
            row[0] = kDicomWord;
            row[1] = record.key;
        }
    } else {
        row[0] = kAsciiWord;
        row[1] = record.key;
    }
    return row;
}

void MetaGridModel::FillGrid() {
    ++fill_count_;
    reservations.clear();
    ClearRows();
    if (!meta_pieces) return;
    const std::size_t n = meta_pieces->size();
    rows_.resize(n < 1 ? 2 : n + 1);
    // Reservations grow record by record: a private attribute is named from
    // its block only when the block's creator element came earlier.
    for (std::size_t i = 0; i < n; ++i) rows_[i + 1] = NameRecord((*meta_pieces)[i], true);
}

bool MetaGridModel::RowsMatchRecords() const {
    const std::size_t n = meta_pieces ? meta_pieces->size() : 0;
    // Every shown record has a kind word; the empty row of a grid without
    // records has none.
    const std::size_t shown = rows_.size() == 2 && rows_[1][0].empty() ? 0 : rows_.size() - 1;
    return shown == n;
}

void MetaGridModel::OnAddNewMetaCommand() {
    if (!meta_pieces) return;
    // The one empty row of a grid without records takes the first new record.
    if (!rows_.back()[0].empty()) rows_.emplace_back();
    rows_.back()[0] = kAsciiWord;
    meta_pieces->emplace_back(ip::MetaPiece::plain_key, std::string(), ip::MetaPiece::text_value, std::string());
    selected_row = RowCount() - 1;
    metadata_modified = true;
    OnChangeSelectedMetaCommand();
}

void MetaGridModel::OnChangeSelectedMetaCommand() {
    const int r = selected_row;
    if (!meta_pieces || r < 1 || static_cast<std::size_t>(r - 1) >= meta_pieces->size()) return;
    MetaRecordEditor editor;
    editor.reservations = &reservations;
    LoadRecordIntoEditor((*meta_pieces)[r - 1], &editor);
    const unsigned fills = fill_count_;
    if (runner_) runner_(editor);
    if (!editor.accepted) return;
    // The modal editor lets other commands run: a fill meanwhile means the
    // records were replaced, and position r - 1 may now hold another image's
    // record. The edit is dropped rather than written there.
    if (fill_count_ != fills || static_cast<std::size_t>(r - 1) >= meta_pieces->size()) return;
    ip::MetaPiece& record = (*meta_pieces)[r - 1];
    bool refill = IsReservedCreator(record, editor.value_text(), reservations);
    WriteEditorIntoRecord(editor, &record);
    const int key_type = editor.key_type();
    if (key_type == MetaRecordEditor::kDicondeKey || key_type == MetaRecordEditor::kDicomKey) refill = true;
    // Only the row is rewritten, named as a fill would name it: the same
    // texts the editor shows, except where its key list shows nothing (a TIFF
    // tag of no table, a kept key), which a fill shows as stored.
    if (refill)
        FillGrid();
    else
        rows_[r] = NameRecord(record, false);
    metadata_modified = true;
}

void MetaGridModel::OnDeleteSelectedMetaCommand() {
    if (!meta_pieces) return;
    if (!RowsMatchRecords()) {
        // A stale grid's selected row may name a record the user never saw:
        // show the records as they are and erase nothing.
        FillGrid();
    } else if (rows_.size() <= 2) {
        rows_[1] = GridRow{};
        if (!meta_pieces->empty()) meta_pieces->erase(meta_pieces->begin());
    } else {
        const int r = selected_row;
        if (r >= 1 && static_cast<std::size_t>(r - 1) < meta_pieces->size()) {
            const auto at = meta_pieces->begin() + (r - 1);
            if (IsReservedCreator(*at, at->value, reservations)) {
                meta_pieces->erase(at);
                FillGrid();
            } else {
                rows_.erase(rows_.begin() + r);
                meta_pieces->erase(at);
            }
        }
    }
    if (selected_row >= RowCount()) selected_row = RowCount() - 1;
    metadata_modified = true;
}

}  // namespace metainfo

/*
 * Keeps the key type, key list, hexadecimal field and value of one metadata record in step while
 * it is edited. LoadRecordIntoEditor fills them from a record, the change handlers carry a choice
 * in one field over to the others, and WriteEditorIntoRecord builds the record back. SetHexText
 * runs OnKeyEditChange, which may switch the key type and set the text again, so that handler can
 * run nested inside itself. For DICONDE and TIFF keys the list follows the order of the lookup
 * tables, and key_index_ serves as the index into both.
 */
#include "metainfo/meta_record_editor.h"

#include "metainfo/meta_keys.h"
#include "metainfo/shown_value.h"
#include "platform/c_locale.h"

namespace metainfo {

const char* MetaRecordEditor::KeyTypeItem(int index) {
    static const char* const items[kKeyTypeCount] = {kAsciiWord, kDicondeWord, kDicomWord, kTiffWord};
    return index >= 0 && index < kKeyTypeCount ? items[index] : "";
}

std::string MetaRecordEditor::KeyText() const {
    if (key_list_editable()) return typed_key_;
    if (key_index_ >= 0 && key_index_ < static_cast<int>(keys_.size())) return keys_[key_index_];
    return {};
}

void MetaRecordEditor::SelectKeyType(int index) {
    // Stores the type alone; the key list and the hexadecimal field follow when
    // OnKeyTypeComboBoxChange runs.
    key_type_ = index >= 0 && index < kKeyTypeCount ? index : kNoKeyType;
}

void MetaRecordEditor::SelectKey(int index) {
    // As a list box does: an index beyond the entries selects nothing.
    key_index_ = index >= 0 && index < static_cast<int>(keys_.size()) ? index : -1;
    // With -1 the typed text stays, so deselecting an entry does not erase a key typed by hand.
    if (key_list_editable() && key_index_ >= 0) typed_key_ = keys_[key_index_];
}

void MetaRecordEditor::LoadValue(const std::string& value) {
    value_text_ = ShownValue(value);
    // Cut text must not be written back, so WriteEditorIntoRecord checks this flag and keeps the
    // record's own value.
    value_kept_ = ValueIsShownCut(value);
    value_size_ = value.size();
}

std::string MetaRecordEditor::value_note() const {
    if (!value_kept_) return {};
    return ubrix::FormatC("The value is %llu bytes long and shown cut, so it cannot be edited here; "
                          "Ok keeps it whole.",
                          static_cast<unsigned long long>(value_size_));
}

void MetaRecordEditor::SetHexText(const std::string& text) {
    hex_text_ = text;
    OnKeyEditChange();
}

void MetaRecordEditor::ClearKeys() {
    keys_.clear();
    key_index_ = -1;
    ++keys_revision_;
}

void MetaRecordEditor::AddKey(const std::string& name) {
    keys_.push_back(name);
    ++keys_revision_;
}

void MetaRecordEditor::OnKeyTypeComboBoxChange() {
    ClearKeys();
    typed_key_.clear();
    // Emptying the field is a change of its text; no key type it acts under
    // gets past its first check with an empty text.
    SetHexText(std::string());
    switch (key_type_) {
    case kDicondeKey:
        if (reservations) {
            ip::KnownDicomTag entry{};
            // Ends at the first index GetKnownTagByIndex refuses. Rebuilding from the reservations
            // picks up blocks reserved since the list was last filled.
            for (int i = 0; ip::GetKnownTagByIndex(*reservations, i, &entry); ++i) keys_.push_back(entry.name);
            ++keys_revision_;
        }
        hex_read_only_ = false;
        break;
    case kDicomKey:
        hex_read_only_ = false;
        break;
    case kTiffKey:
        for (const ip::KnownTiffTag& t : ip::TiffTextTagTable) keys_.push_back(t.name);
        ++keys_revision_;
        hex_read_only_ = true;
        break;
    default:
        hex_read_only_ = true;
        break;
    }
}

void MetaRecordEditor::OnKeyComboBoxChange() {
    const int i = key_index_;
    if (key_type_ == kDicondeKey) {
        ip::KnownDicomTag entry{};
        if (reservations && ip::GetKnownTagByIndex(*reservations, i, &entry)) SetHexText(FormatDicomKey(entry.key));
    } else if (key_type_ == kTiffKey) {
        if (i >= 0 && i < static_cast<int>(ip::kTiffTextTagCount))
            SetHexText(FormatTiffKey(ip::TiffTextTagTable[i].tag));
    }
}

void MetaRecordEditor::OnKeyEditChange() {
    if (key_type_ != kDicondeKey && key_type_ != kDicomKey) return;
    ip::DicomTagKey tag;
    if (!ReadDicomKey(hex_text_, &tag)) {
        // Unreadable text, such as a key half typed, drops the selection but leaves the type and
        // the list as they are.
        key_index_ = -1;
        return;
    }
    if (reservations) {
        // Runs before the lookup, which consults the reservations, so a creator element entered
        // here can be named at once.
        if (ip::ReserveKnownPrivateCreator(tag, value_text_, reservations)) AddKey(ip::kDicondePrivateCreatorLabel);
        int index = -1;
        if (ip::LookupKnownTagName(tag, value_text_, *reservations, nullptr, &index)) {
            if (key_type_ != kDicondeKey) {
                // Switching empties the field; putting the text back classifies
                // it again under the new key type.
                const std::string kept = hex_text_;
                ChooseKeyType(kDicondeKey);
                SetHexText(kept);
            }
            SelectKey(index);
            return;
        }
    }
    if (key_type_ == kDicomKey) {
        ClearKeys();
    } else {
        // Copied because the switch clears hex_text_. The nested run finds kDicomKey already set
        // and takes the branch above, which ends the recursion.
        const std::string kept = hex_text_;
        ChooseKeyType(kDicomKey);
        SetHexText(kept);
        // The nested run has already named the tag.
        return;
    }
    AddKey(DictionaryTagName(tag));
    SelectKey(0);
}

void LoadRecordIntoEditor(const ip::MetaPiece& record, MetaRecordEditor* editor) {
    // Goes first: SetHexText below classifies the key together with value_text_, and a value left
    // from before could reserve or name the wrong block.
    editor->LoadValue(record.value);
    ip::DicomTagKey tag;
    if (record.key_type == ip::MetaPiece::tiff_tag) {
        editor->ChooseKeyType(MetaRecordEditor::kTiffKey);
        unsigned number = 0;
        const int index = ReadTiffKey(record.key, &number) ? FindTiffTagIndex(number) : -1;
        if (index >= 0) {
            editor->SelectKey(index);
        } else {
            editor->SelectKey(-1);
            editor->SetHexText(record.key);
        }
    } else if (record.key_type == ip::MetaPiece::dicom_tag && ReadDicomKey(record.key, &tag)) {
        int index = -1;
        if (editor->reservations &&
            ip::LookupKnownTagName(tag, record.value, *editor->reservations, nullptr, &index)) {
            editor->ChooseKeyType(MetaRecordEditor::kDicondeKey);
            editor->SelectKey(index);
        } else {
            editor->ChooseKeyType(MetaRecordEditor::kDicomKey);
            editor->SetHexText(record.key);
        }
    } else if (record.key_type == ip::MetaPiece::dicom_tag) {
        // The key does not parse, so no key type is chosen for it. If none is set,
        // WriteEditorIntoRecord takes its default branch and replaces just the value, keeping the
        // key.
        editor->SelectKey(-1);
        editor->SetHexText(record.key);
    } else {
        editor->ChooseKeyType(MetaRecordEditor::kAsciiKey);
        editor->SelectKey(-1);
        editor->SetKeyText(record.key);
    }
    // Writes the selected entry's tag into the hexadecimal field for DICONDE and TIFF keys; under
    // the other types it changes nothing.
    editor->OnKeyComboBoxChange();
}

void WriteEditorIntoRecord(const MetaRecordEditor& editor, ip::MetaPiece* record) {
    // Taken before the record is assigned anew, because a value shown cut exists in full only
    // there. Every branch below puts it back.
    std::string value = editor.value_kept() ? std::move(record->value) : editor.value_text();
    switch (editor.key_type()) {
    case MetaRecordEditor::kTiffKey:
        *record = ip::MetaPiece(ip::MetaPiece::tiff_tag, ip::KeyText(ip::MetaPiece::tiff_tag, editor.hex_text()),
                                ip::MetaPiece::text_value, std::move(value));
        return;
    // The two types differ in how the editor names a key, not in storage: both become dicom_tag.
    case MetaRecordEditor::kDicondeKey:
    case MetaRecordEditor::kDicomKey:
        *record = ip::MetaPiece(ip::MetaPiece::dicom_tag, ip::KeyText(ip::MetaPiece::dicom_tag, editor.hex_text()),
                                ip::MetaPiece::other_value, std::move(value));
        return;
    case MetaRecordEditor::kAsciiKey:
        *record = ip::MetaPiece(ip::MetaPiece::plain_key, editor.KeyText(), ip::MetaPiece::other_value, std::move(value));
        return;
    default:
        record->value = std::move(value);
        return;
    }
}

}  // namespace metainfo

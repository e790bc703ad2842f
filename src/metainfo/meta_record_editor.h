// The record editor's state and event rules without widgets: the key type, the
// key list, the hex field, the value, and the two conversions between one
// metadata record and the editor. The dialog mirrors this state and forwards
// what the user does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/known_meta_keys.h"

namespace metainfo {

class MetaRecordEditor {
public:
    // Item indices of the key-type list; none selected is -1.
    enum KeyType { kNoKeyType = -1, kAsciiKey = 0, kDicondeKey = 1, kDicomKey = 2, kTiffKey = 3 };
    static constexpr int kKeyTypeCount = 4;
    static const char* KeyTypeItem(int index);  // "ASCII", ... ; "" for none

    // The meta information window's reservations; not owned. The editor reads
    // them and may append a block reserved while the user types.
    std::vector<ip::KnownPrivateCreatorItem>* reservations = nullptr;
    bool accepted = false;

    // --- state the dialog shows ---
    int key_type() const { return key_type_; }
    const std::vector<std::string>& keys() const { return keys_; }
    int key_index() const { return key_index_; }
    // The key list has an editable text part only under "ASCII".
    bool key_list_editable() const { return key_type_ == kAsciiKey; }
    // The key list's text: the typed text when editable, else the selected entry or "".
    std::string KeyText() const;
    const std::string& hex_text() const { return hex_text_; }
    bool hex_visible() const { return key_type_ != kAsciiKey; }
    bool hex_read_only() const { return hex_read_only_; }
    const std::string& value_text() const { return value_text_; }
    // A value too long to show whole is shown cut and cannot be edited here
    // (the field is read-only, value_note says why): an Ok keeps the
    // record's own value, never the cut text. Its key can still be changed.
    bool value_kept() const { return value_kept_; }
    bool value_read_only() const { return value_kept_; }
    // "" for a value shown whole.
    std::string value_note() const;
    // Grows whenever the key list's entries change, so a view rebuilds only then.
    unsigned keys_revision() const { return keys_revision_; }

    // --- changes made by code: a selection runs no handler, the hex text always does ---
    void SelectKeyType(int index);
    void SelectKey(int index);
    void SetHexText(const std::string& text);
    // Refused (nothing changes) while the value is kept.
    void SetValueText(const std::string& text) {
        if (!value_kept_) value_text_ = text;
    }
    // The value of the record being loaded, as ShownValue shows it.
    void LoadValue(const std::string& value);
    void SetKeyText(const std::string& text) { typed_key_ = text; }

    // --- handlers ---
    void OnKeyTypeComboBoxChange();
    void OnKeyComboBoxChange();
    void OnKeyEditChange();
    void OnOkButtonClick() { accepted = true; }
    void OnCancelButtonClick() { accepted = false; }

    // --- what the user does: a choice is the selection followed by its handler ---
    void ChooseKeyType(int index) {
        SelectKeyType(index);
        OnKeyTypeComboBoxChange();
    }
    void ChooseKey(int index) {
        SelectKey(index);
        OnKeyComboBoxChange();
    }

private:
    void ClearKeys();
    void AddKey(const std::string& name);

    int key_type_ = kNoKeyType;
    std::vector<std::string> keys_;
    int key_index_ = -1;
    std::string typed_key_;
    std::string hex_text_;
    bool hex_read_only_ = true;
    std::string value_text_;
    bool value_kept_ = false;
    std::size_t value_size_ = 0;  // of the value loaded
    unsigned keys_revision_ = 0;
};

// Puts a record into the editor; its reservations must be set first.
void LoadRecordIntoEditor(const ip::MetaPiece& record, MetaRecordEditor* editor);

// Writes the editor's result into the record. Without a key type (a stored
// DICOM key that does not read) the key, its type and the value type stay as
// they were and only the value is taken: storing an empty plain key there
// would destroy the key on a plain Ok.
void WriteEditorIntoRecord(const MetaRecordEditor& editor, ip::MetaPiece* record);

}  // namespace metainfo

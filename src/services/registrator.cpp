#include "services/registrator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/float_narrowing.h"
#include "platform/dialog_service.h"

static_assert(sizeof(int) == 4, "settings integers are 32-bit");

Registrator* AppRegistrator = nullptr;

void CreateAppRegistrator() {
    if (!AppRegistrator) AppRegistrator = new Registrator(kAppRegistryKeyPath);
}

void DeleteAppRegistrator() {
    delete AppRegistrator;
    AppRegistrator = nullptr;
}

namespace {

using platform::SettingKind;
using platform::SettingValue;

const char* KindName(SettingKind kind) {
    switch (kind) {
    case SettingKind::Integer: return "an integer";
    case SettingKind::Double: return "a double";
    case SettingKind::Text: return "a text";
    }
    return "a value";
}

std::string KindMismatch(const std::string& name, SettingKind held, const char* wanted) {
    return "Settings value '" + name + "' holds " + KindName(held) + ", not " + wanted;
}

[[noreturn]] void ThrowKindMismatch(const std::string& name, SettingKind held, const char* wanted) {
    throw platform::settings_error(KindMismatch(name, held, wanted));
}

// Read errors become a plain message and a false answer, as the class
// library's registry exceptions did; anything else goes on to the caller. The
// box waits for nobody: a command that reads a setting replies at once.
template <class F>
bool Guarded(F&& access) {
    try {
        return access();
    } catch (const platform::settings_error& e) {
        platform::ShowMessageWithoutWaiting(e.what());
        return false;
    }
}

}  // namespace

Registrator::Registrator(const std::string& key_path)
    : key_path(key_path), store_(platform::SettingsFileForKey(key_path)) {}

Registrator::~Registrator() = default;

std::string Registrator::UnusableFileNotice() const {
    const std::string name = store_.UnusableName();
    if (name.empty()) return std::string();
    // Beside a usable file, its lock or temporary in the way stops the writes only.
    return "The settings file\n\n" + name + "\n\nis not a regular file. " +
           (name == store_.file() ? "The default settings are used, and no setting is kept." : "No setting is kept.");
}

bool Registrator::StoreBool(const std::string& name, bool value) {
    return Write({{name, SettingValue::Integer(value ? 1 : 0)}});
}

bool Registrator::StoreInt(const std::string& name, int value) { return Write({{name, SettingValue::Integer(value)}}); }

bool Registrator::StoreFloat(const std::string& name, float value) {
    return Write({{name, SettingValue::Double(static_cast<double>(value))}});
}

bool Registrator::StoreString(const std::string& name, const std::string& value) {
    return Write({{name, SettingValue::Text(value)}});
}

bool Registrator::StoreStrings(const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::pair<std::string, SettingValue>> texts;
    texts.reserve(values.size());
    for (const auto& [name, text] : values) texts.emplace_back(name, SettingValue::Text(text));
    return Write(texts);
}

bool Registrator::StoreInts(const std::vector<std::pair<std::string, int>>& values) {
    std::vector<std::pair<std::string, SettingValue>> integers;
    integers.reserve(values.size());
    for (const auto& [name, value] : values) integers.emplace_back(name, SettingValue::Integer(value));
    return Write(integers);
}

template <class F>
bool Registrator::Written(F&& write) {
    // The store hands back its reason, whether it could not open or create
    // its files (a read-only or missing folder, a lock it may not create or
    // that another instance holds) or failed to write the new file (a full disk).
    int error = 0;
    try {
        const bool done = write(&error);
        return Reported(done, error);
    } catch (const platform::settings_error& e) {
        return Reported(false, e.error());
    }
}

bool Registrator::Reported(bool done, int error) {
    if (done) {
        write_failure_shown_ = false;
        return true;
    }
    const std::string failure = UnwrittenText(error);
    if (!failure.empty() && !write_failure_shown_) {
        write_failure_shown_ = true;
        platform::ShowMessageWithoutWaiting(failure);
    }
    return false;
}

bool Registrator::IncrementInt(const std::string& name) {
    std::optional<SettingValue> before;
    int error = 0;
    bool counted = false;
    try {
        counted = store_.Increment(name, &before, &error);
    } catch (const platform::settings_error& e) {
        error = e.error();
    }
    if (!counted && error == EWOULDBLOCK) {
        // Nothing is wrong with the file: another instance is inside a
        // write. Said as a note, not as a failure to mend.
        NoteSkippedStep(name);
        return false;
    }
    if (counted) skipped_step_said_ = false;
    const bool done = Reported(counted, error);
    if (before && before->kind != SettingKind::Integer)
        platform::ShowMessageWithoutWaiting(KindMismatch(name, before->kind, "an integer"));
    return done;
}

void Registrator::NoteSkippedStep(const std::string& name) {
    if (skipped_step_said_) return;
    skipped_step_said_ = true;
    const std::string note =
        "Settings: '" + name + "' was not counted: another program holds the lock " + store_.file() + ".lock.";
    if (note_sink)
        note_sink(note);
    else
        std::fprintf(stderr, "%s\n", note.c_str());
}

bool Registrator::Write(const std::vector<std::pair<std::string, SettingValue>>& values) {
    if (values.empty()) return true;
    return Written([&](int* error) { return store_.Store(values, error); });
}

std::string Registrator::UnwrittenText(int error) const {
    // No place at all, or a file start-up has already named as unusable.
    if (store_.file().empty() || !UnusableFileNotice().empty()) return std::string();
    std::string reason = error != 0 ? std::strerror(error) : "the file or its lock cannot be opened or created";
    if (error == EWOULDBLOCK) reason = "another program holds its lock " + store_.file() + ".lock";
    return "The settings file\n\n" + store_.file() + "\n\ncould not be written: " + reason +
           ".\n\nSettings are not kept until the cause is mended.";
}

// A bool is stored as an integer, so it is fetched as one.
bool Registrator::FetchBool(const std::string& name, bool* value) {
    int integer = 0;
    if (!FetchInt(name, &integer)) return false;
    *value = integer != 0;
    return true;
}

bool Registrator::FetchInt(const std::string& name, int* value) {
    return Guarded([&] {
        std::optional<SettingValue> v;
        if (!store_.Fetch(name, &v) || !v) return false;
        if (v->kind != SettingKind::Integer) ThrowKindMismatch(name, v->kind, "an integer");
        *value = v->integer;
        return true;
    });
}

bool Registrator::FetchFloat(const std::string& name, float* value) {
    return Guarded([&] {
        std::optional<SettingValue> v;
        if (!store_.Fetch(name, &v) || !v) return false;
        switch (v->kind) {
        case SettingKind::Double: *value = ubrix::NarrowToFloat(v->real); return true;
        case SettingKind::Integer: *value = static_cast<float>(v->integer); return true;
        case SettingKind::Text: break;
        }
        ThrowKindMismatch(name, v->kind, "a double or an integer");
    });
}

bool Registrator::FetchString(const std::string& name, std::string* value) {
    return Guarded([&] {
        std::optional<SettingValue> v;
        if (!store_.Fetch(name, &v) || !v) return false;
        if (v->kind != SettingKind::Text) ThrowKindMismatch(name, v->kind, "a text");
        *value = std::move(v->text);
        return true;
    });
}

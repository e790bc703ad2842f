// The per-user settings store in the registry's place: one typed, human-readable
// text file, read afresh at every access and replaced atomically under a lock,
// so running instances see each other's values and no crash leaves it half-written.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The three registry kinds the program uses: 32-bit integers (also booleans),
// 8-byte doubles and texts.
enum class SettingKind { Integer, Double, Text };

struct SettingValue {
    SettingKind kind = SettingKind::Integer;
    std::int32_t integer = 0;
    double real = 0;
    std::string text;

    static SettingValue Integer(std::int32_t v);
    static SettingValue Double(double v);
    static SettingValue Text(std::string v);
};

// A read or write that failed on a store that could be opened; the text
// names the value. error() is the system's error number behind a failed
// write, 0 for a value the store holds in another kind than asked.
class settings_error : public std::runtime_error {
public:
    explicit settings_error(const std::string& what, int error = 0) : std::runtime_error(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

// The environment variable that names another settings file.
inline constexpr const char* kSettingsFileVariable = "VUMA_SETTINGS_FILE";

// The file of a registry key path: $VUMA_SETTINGS_FILE when set and not empty;
// otherwise $XDG_CONFIG_HOME (or ~/.config) followed by the key's components
// after a leading "software", so "\software\Quabe\VM" is ~/.config/Quabe/VM.
// "" when neither a variable nor a home folder gives a place.
std::string SettingsFileForKey(const std::string& key_path);

class SettingsStore {
public:
    // How long a write tries the lock that another instance holds, while
    // that instance finishes no write, before it gives up without writing
    // (EWOULDBLOCK); after such a give-up, until the lock is got again, the
    // shorter bound. Behind writers that do finish (the file is replaced)
    // it waits on, at most kLockLongestWait in all.
    static constexpr std::chrono::milliseconds kLockBound{700};
    static constexpr std::chrono::milliseconds kLockRetryBound{20};
    static constexpr std::chrono::milliseconds kLockLongestWait{5000};

    explicit SettingsStore(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }

    // False when the store can neither be opened nor created (a missing file is
    // created empty, as opening a registry key creates it). Otherwise true, with
    // *value empty when there is no value of that name (names ignore case).
    bool Fetch(const std::string& name, std::optional<SettingValue>* value) const;

    // Creates or replaces the value. False when the store can neither be opened
    // nor created, or when another holds its lock past kLockBound (then
    // nothing is written and *error is EWOULDBLOCK), with the reason's error
    // number in *error when given (0 on success); settings_error when
    // writing the new store fails. The name is
    // resolved once, its links followed: the lock ("<file>.lock"), the read
    // and the replacement are all of the file it leads to, so a link and the
    // file's own name share one lock. The new store replaces that file (the
    // link stays) and keeps its mode and, where permitted, its owner.
    bool Store(const std::string& name, const SettingValue& value, int* error = nullptr) const;
    // Creates or replaces every value, in order, with one replacement of the
    // file (a list written as many values costs one write, not one each).
    // settings_error names the first value.
    bool Store(const std::vector<std::pair<std::string, SettingValue>>& values, int* error = nullptr) const;

    // Adds one to the integer value of that name (a counter) within one hold
    // of the lock, from the read to the replacement, so that instances
    // counting at once lose no step. A missing value, or one of another kind,
    // becomes 1; the largest integer stays as it is. *before, when given,
    // gets the value the store held (empty when none). Fails as Store does:
    // a counter whose lock is held past the bound is not counted.
    bool Increment(const std::string& name, std::optional<SettingValue>* before = nullptr,
                   int* error = nullptr) const;

    // The name of the first of the store's files at which something other
    // than a regular file stands (a FIFO, a device, a folder, a link to one
    // or to nothing), "" when none: the store never opens such a thing. At
    // the file's own name every access then gives false at once; at its lock
    // ("<file>.lock" beside the file a link names) every write does.
    std::string UnusableName() const;

private:
    bool CreateEmpty(const std::string& resolved) const;
    // One locked read-modify-write of the file: change gets its lines and
    // edits them. shown_name is the value a failure's text names.
    bool Rewrite(const std::string& shown_name, const std::function<void(std::vector<std::string>&)>& change,
                 int* error) const;
    std::string file_;
    mutable std::atomic<bool> lock_found_held_{false};
};

// One line of the file: `<kind> <name> = <value>` with the kinds int, double
// and text; a text is in double quotes with \\ \" \n \r \t \xHH escapes, and so
// is a name that is empty or holds blanks, '=', quotes or control characters.
std::string FormatSettingLine(const std::string& name, const SettingValue& value);
// False for comments, blank lines and lines that are not a value (hand edits);
// such lines are kept as they are when the store is rewritten.
bool ParseSettingLine(const std::string& line, std::string* name, SettingValue* value);

}  // namespace platform

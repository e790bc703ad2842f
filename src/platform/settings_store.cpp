#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "platform/c_locale.h"
#include "platform/file_replacement.h"
#include "platform/regular_open.h"

namespace platform {

SettingValue SettingValue::Integer(std::int32_t v) {
    SettingValue s;
    s.kind = SettingKind::Integer;
    s.integer = v;
    return s;
}

SettingValue SettingValue::Double(double v) {
    SettingValue s;
    s.kind = SettingKind::Double;
    s.real = v;
    return s;
}

SettingValue SettingValue::Text(std::string v) {
    SettingValue s;
    s.kind = SettingKind::Text;
    s.text = std::move(v);
    return s;
}

namespace {

const char* const kHeader =
    "# Vuma! settings. One value a line: <kind> <name> = <value>, kinds int (32-bit,\n"
    "# also booleans as 0/1), double and text (in double quotes, \\ escapes).\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsBareNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f && c != '=' && c != '"' && c != '#' && c != ';';
}

void AppendQuoted(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += "\\x";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string* out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out->clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++pos >= line.size()) return false;
        switch (line[pos]) {
        case '\\': *out += '\\'; break;
        case '"': *out += '"'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'x': {
            if (pos + 2 >= line.size()) return false;
            const int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

void SkipBlanks(const std::string& line, size_t& pos) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

// The shortest of %.15g .. %.17g that reads back as the same double.
std::string FormatDouble(double v) {
    std::string s;
    for (int digits = 15; digits <= 17; ++digits) {
        s = ubrix::FormatC("%.*g", digits, v);
        const double back = ubrix::StrToDoubleC(s.c_str(), nullptr);
        if (back == v || (std::isnan(back) && std::isnan(v))) break;
    }
    return s;
}

struct Document {
    std::vector<std::string> lines;
};

Document Split(const std::string& content) {
    Document doc;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        doc.lines.emplace_back(content, start, end - start);
        start = end + 1;
    }
    return doc;
}

std::string Join(const Document& doc) {
    size_t size = 0;
    for (const auto& l : doc.lines) size += l.size() + 1;
    std::string out;
    out.reserve(size);
    for (const auto& l : doc.lines) {
        out += l;
        out += '\n';
    }
    return out;
}

// Only a regular file is opened at the store's names: a FIFO would hold the
// open (and so the program's start), a device such as a link to /dev/zero
// would never end a read, and opening a device can act on it. *error, when
// given, gets the reason of a failure (EINVAL for something other than a
// regular file).
OpenResult ReadWhole(const std::string& path, std::string* content, int* error = nullptr) {
    OpenedFile opened = OpenRegular(path, O_RDONLY);
    if (opened.result != OpenResult::Opened) {
        if (error) *error = opened.error != 0 ? opened.error : EINVAL;
        return opened.result;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(opened.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = errno;
            return OpenResult::Failed;
        }
        if (n == 0) break;
        content->append(buffer, static_cast<size_t>(n));
    }
    return OpenResult::Opened;
}

std::string LockFileOf(const std::string& file) { return file + ".lock"; }

// What a finished write changes: the file's identity (each write renames a
// new file over it) and times.
struct FileMark {
    bool operator==(const FileMark&) const = default;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
};

FileMark MarkOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// An exclusive flock on "<file>.lock" (file resolved) for one
// read-modify-write; the lock file stays, so every instance locks the same
// inode whatever the rename does. The lock is tried, never waited on without
// a bound: an instance stopped inside a write (Ctrl+Z, a debugger) would
// otherwise freeze every other one at its next store. While other writers
// finish writes (the file is replaced) the wait goes on, up to
// SettingsStore::kLockLongestWait; a holder that finishes nothing for the
// bound is taken for stopped. Not got, the write is not made (EWOULDBLOCK);
// nothing is ever written unlocked.
class FileLock {
public:
    FileLock(const std::string& resolved, std::chrono::milliseconds bound) {
        OpenedFile opened = OpenRegular(LockFileOf(resolved), O_RDWR, Creation::IfMissing);
        if (opened.result != OpenResult::Opened) {
            error_ = opened.error != 0 ? opened.error : EINVAL;
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto until = start + bound;
        FileMark mark = MarkOf(resolved);
        while (::flock(opened.fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                error_ = errno;
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            if (const FileMark seen = MarkOf(resolved); !(seen == mark)) {
                // Another write went through: its holder was not stopped, and
                // the next one is waited for as long as any.
                mark = seen;
                until = std::min(now + SettingsStore::kLockBound, start + SettingsStore::kLockLongestWait);
            }
            if (now >= until) {
                error_ = EWOULDBLOCK;
                return;
            }
            // Other writers hold it for a few milliseconds; a waiter that
            // paused longer would rarely get its turn among several.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fd_ = std::move(opened.fd);
    }
    bool held() const { return fd_.valid(); }
    // Why the lock is not held: EWOULDBLOCK when another holds it.
    int error() const { return error_; }

private:
    FileDescriptor fd_;  // closing it releases the lock
    int error_ = 0;
};

// Once the lock was found held past the bound, it is only glanced at until
// it is got again: a load's several writes then add up to about one bound,
// not to one bound each.
FileLock Lock(const std::string& resolved, std::atomic<bool>& found_held) {
    FileLock lock(resolved, found_held ? SettingsStore::kLockRetryBound : SettingsStore::kLockBound);
    if (lock.held())
        found_held = false;
    else if (lock.error() == EWOULDBLOCK)
        found_held = true;
    return lock;
}

// 0, or why the folder of file is not there.
int EnsureFolder(const std::string& file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (parent.empty()) return 0;
    std::error_code made, seen;
    std::filesystem::create_directories(parent, made);
    if (std::filesystem::is_directory(parent, seen)) return 0;
    // Something other than a folder at the folder's name, or on the way to it.
    if (made) return made.value();
    return seen ? seen.value() : ENOTDIR;
}

[[noreturn]] void ThrowWriteError(const std::string& name, const std::string& file, int error) {
    throw settings_error(
        "Settings value '" + name + "' could not be written to " + file + ": " + std::strerror(error), error);
}

// Replaces the file (resolved: its links followed) through a temporary of
// the one form every save uses, so that a "<file>.tmp" of another program
// stays. The error number when the temporary file cannot be created;
// settings_error for a failure after. shown is the name the failure's text
// names.
int ReplaceFile(const std::string& resolved, const std::string& content, const std::string& name,
                const std::string& shown) {
    FileReplacement replacement;
    if (const int error = replacement.Begin(resolved); error != 0) return error;
    if (const int error = WriteAll(replacement.fd(), content.data(), content.size()); error != 0)
        ThrowWriteError(name, shown, error);
    if (const int error = replacement.Commit(); error != 0) ThrowWriteError(name, shown, error);
    return 0;
}

// True when something stands at path that an open of the store refuses; a
// link is followed (links_followed) or is itself in the way.
bool InTheWay(const std::string& path, bool links_followed) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return !S_ISREG(st.st_mode);
    return !links_followed || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

}  // namespace

std::string FormatSettingLine(const std::string& name, const SettingValue& value) {
    std::string line;
    switch (value.kind) {
    case SettingKind::Integer: line = "int "; break;
    case SettingKind::Double: line = "double "; break;
    case SettingKind::Text: line = "text "; break;
    }
    bool bare = !name.empty();
    for (char c : name) bare = bare && IsBareNameChar(c);
    if (bare)
        line += name;
    else
        AppendQuoted(line, name);
    line += " = ";
    switch (value.kind) {
    case SettingKind::Integer: line += ubrix::FormatC("%d", static_cast<int>(value.integer)); break;
    case SettingKind::Double: line += FormatDouble(value.real); break;
    case SettingKind::Text: AppendQuoted(line, value.text); break;
    }
    return line;
}

bool ParseSettingLine(const std::string& line, std::string* name, SettingValue* value) {
    size_t pos = 0;
    SkipBlanks(line, pos);
    const size_t kind_start = pos;
    while (pos < line.size() && line[pos] >= 'a' && line[pos] <= 'z') ++pos;
    const std::string kind_word = line.substr(kind_start, pos - kind_start);
    SettingValue v;
    if (kind_word == "int")
        v.kind = SettingKind::Integer;
    else if (kind_word == "double")
        v.kind = SettingKind::Double;
    else if (kind_word == "text")
        v.kind = SettingKind::Text;
    else
        return false;
    if (pos >= line.size() || !IsBlank(line[pos])) return false;
    SkipBlanks(line, pos);

    std::string n;
    if (pos < line.size() && line[pos] == '"') {
        if (!ParseQuoted(line, pos, &n)) return false;
    } else {
        const size_t start = pos;
        while (pos < line.size() && IsBareNameChar(line[pos])) ++pos;
        n = line.substr(start, pos - start);
        if (n.empty()) return false;
    }
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    SkipBlanks(line, pos);

    if (v.kind == SettingKind::Text) {
        if (!ParseQuoted(line, pos, &v.text)) return false;
        SkipBlanks(line, pos);
        if (pos != line.size()) return false;
    } else {
        size_t end = line.size();
        while (end > pos && IsBlank(line[end - 1])) --end;
        const std::string number = line.substr(pos, end - pos);
        if (number.empty()) return false;
        char* stop = nullptr;
        if (v.kind == SettingKind::Integer) {
            errno = 0;
            const long long i = ubrix::StrToLongLongC(number.c_str(), &stop, 10);
            if (*stop != '\0' || errno == ERANGE || i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max())
                return false;
            v.integer = static_cast<std::int32_t>(i);
        } else {
            v.real = ubrix::StrToDoubleC(number.c_str(), &stop);
            if (*stop != '\0') return false;
        }
    }
    *name = std::move(n);
    *value = std::move(v);
    return true;
}

std::string SettingsFileForKey(const std::string& key_path) {
    if (const char* file = std::getenv(kSettingsFileVariable); file && *file) return file;

    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return std::string();
    }

    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= key_path.size(); ++i) {
        const char c = i < key_path.size() ? key_path[i] : '\\';
        if (c == '\\' || c == '/') {
            if (!part.empty() && part != "." && part != "..") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!parts.empty() && SameName(parts.front(), "software")) parts.erase(parts.begin());
    if (parts.empty()) return std::string();
    for (const auto& p : parts) base /= p;
    return base.string();
}

std::string SettingsStore::UnusableName() const {
    if (file_.empty()) return std::string();
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return file_;
    std::string resolved;
    if (ResolveLinks(file_, &resolved) != 0) return std::string();
    return InTheWay(LockFileOf(resolved), true) ? LockFileOf(resolved) : std::string();
}

bool SettingsStore::CreateEmpty(const std::string& resolved) const {
    if (EnsureFolder(file_) != 0) return false;
    FileLock lock = Lock(resolved, lock_found_held_);
    if (!lock.held()) return false;
    std::string content;
    switch (ReadWhole(resolved, &content)) {
    case OpenResult::Opened: return true;  // another instance was quicker
    case OpenResult::NotRegular:
    case OpenResult::Failed: return false;
    case OpenResult::Missing: break;
    }
    try {
        return ReplaceFile(resolved, kHeader, std::string(), file_) == 0;
    } catch (const settings_error&) {
        return false;  // creating the store is opening it: no message
    }
}

bool SettingsStore::Fetch(const std::string& name, std::optional<SettingValue>* value) const {
    if (file_.empty()) return false;
    std::string content;
    switch (ReadWhole(file_, &content)) {
    case OpenResult::Opened: break;
    case OpenResult::NotRegular:
    case OpenResult::Failed: return false;
    case OpenResult::Missing: {
        std::string resolved;
        if (ResolveLinks(file_, &resolved) != 0 || !CreateEmpty(resolved)) return false;
        value->reset();
        return true;
    }
    }
    const Document doc = Split(content);
    std::string n;
    SettingValue v;
    for (const auto& line : doc.lines) {
        if (ParseSettingLine(line, &n, &v) && SameName(n, name)) {
            *value = std::move(v);
            return true;
        }
    }
    value->reset();
    return true;
}

bool SettingsStore::Store(const std::string& name, const SettingValue& value, int* error) const {
    return Store({{name, value}}, error);
}

bool SettingsStore::Store(const std::vector<std::pair<std::string, SettingValue>>& values, int* error) const {
    if (values.empty()) {
        if (error) *error = 0;
        return true;
    }
    return Rewrite(
        values.front().first,
        [&values](std::vector<std::string>& lines) {
            std::string n;
            SettingValue old;
            for (const auto& [name, value] : values) {
                bool replaced = false;
                for (auto& line : lines) {
                    if (ParseSettingLine(line, &n, &old) && SameName(n, name)) {
                        // The first spelling of a name stays, as a registry value keeps its name.
                        line = FormatSettingLine(n, value);
                        replaced = true;
                        break;
                    }
                }
                if (!replaced) lines.push_back(FormatSettingLine(name, value));
            }
        },
        error);
}

bool SettingsStore::Increment(const std::string& name, std::optional<SettingValue>* before, int* error) const {
    std::optional<SettingValue> held;
    const bool done = Rewrite(
        name,
        [&name, &held](std::vector<std::string>& lines) {
            std::string n;
            SettingValue old;
            for (auto& line : lines) {
                if (ParseSettingLine(line, &n, &old) && SameName(n, name)) {
                    std::int32_t count = 1;
                    if (old.kind == SettingKind::Integer)
                        count = old.integer == std::numeric_limits<std::int32_t>::max() ? old.integer
                                                                                        : old.integer + 1;
                    line = FormatSettingLine(n, SettingValue::Integer(count));
                    held = std::move(old);
                    return;
                }
            }
            lines.push_back(FormatSettingLine(name, SettingValue::Integer(1)));
        },
        error);
    if (before) *before = std::move(held);
    return done;
}

bool SettingsStore::Rewrite(const std::string& shown_name,
                            const std::function<void(std::vector<std::string>&)>& change, int* error) const {
    int ignored = 0;
    int& reason = error ? *error : ignored;
    reason = 0;
    if (file_.empty()) {
        reason = ENOENT;
        return false;
    }
    if ((reason = EnsureFolder(file_)) != 0) return false;
    // Resolved once for the whole write, so that its lock, its read and its
    // replacement are of one file: two instances, one through a link and one
    // through the file's own name, lock the same "<file>.lock".
    std::string resolved;
    if ((reason = ResolveLinks(file_, &resolved)) != 0) return false;
    FileLock lock = Lock(resolved, lock_found_held_);
    if (!lock.held()) {
        reason = lock.error();
        return false;
    }
    std::string content;
    switch (ReadWhole(resolved, &content, &reason)) {
    case OpenResult::Opened: break;
    case OpenResult::NotRegular:
    case OpenResult::Failed: return false;
    case OpenResult::Missing: content = kHeader; reason = 0; break;
    }
    Document doc = Split(content);
    change(doc.lines);
    reason = ReplaceFile(resolved, Join(doc), shown_name, file_);
    return reason == 0;
}

}  // namespace platform

// Registrator: the settings store every window keeps its placement and
// parameters in, bound to one key path; AppRegistrator is the program's one.
// Every operation opens the store, does its one access and closes it again.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/program_identity.h"  // kAppRegistryKeyPath
#include "platform/settings_store.h"

class Registrator {
public:
    // A path that begins with a backslash is taken from the user's root; the
    // file it maps to is platform::SettingsFileForKey's.
    explicit Registrator(const std::string& key_path);
    virtual ~Registrator();
    Registrator(const Registrator&) = delete;
    Registrator& operator=(const Registrator&) = delete;

    // All operations return true on success. A failed read, or a value of
    // another kind than asked for, is shown as a plain message and gives false;
    // a store that cannot be opened gives false silently. A fetch that fails
    // leaves *value unchanged, so the caller's default stays.
    // A failed write gives false and is shown once, naming the file and the
    // reason and saying that settings are not kept until that is mended;
    // later failures are not shown until a write has succeeded (a full or
    // read-only folder fails every write, at every switch between programs).
    // No box waits to be closed: a store inside a command holds up no reply.
    bool StoreBool(const std::string& name, bool value);
    bool StoreInt(const std::string& name, int value);
    bool StoreFloat(const std::string& name, float value);
    bool StoreString(const std::string& name, const std::string& value);
    // Every (name, text) pair, written at once.
    bool StoreStrings(const std::vector<std::pair<std::string, std::string>>& values);
    // Every (name, integer) pair, written at once.
    bool StoreInts(const std::vector<std::pair<std::string, int>>& values);

    // Adds one to a counter (an integer) in one locked step, so instances
    // sharing the file lose no count; a missing value becomes 1, and so does
    // one of another kind, after the message a fetch of it gives. While
    // another instance holds the lock (stopped inside a write, say) the step
    // is skipped: said once through note_sink, again only after a step was
    // taken in between. Other failures are shown as those of writes.
    bool IncrementInt(const std::string& name);

    // Where a skipped counter step is said (the log console); unset, on
    // standard error.
    std::function<void(const std::string&)> note_sink;

    bool FetchBool(const std::string& name, bool* value);   // any non-zero integer is true
    bool FetchInt(const std::string& name, int* value);
    bool FetchFloat(const std::string& name, float* value); // also reads an integer value
    bool FetchString(const std::string& name, std::string* value);

    const std::string key_path;

    // The file behind the key path (for messages and tests).
    const std::string& file() const { return store_.file(); }

    // What start-up says, once, when something other than a regular file
    // stands at the file's name (every access then fails at once, and the
    // program runs on its defaults) or at its lock (every write fails); ""
    // otherwise.
    std::string UnusableFileNotice() const;

private:
    bool Write(const std::vector<std::pair<std::string, platform::SettingValue>>& values);
    // Runs one write of the store (given where to put its error number) and
    // shows a failure once, as the class says of failed writes.
    template <class F>
    bool Written(F&& write);
    // A write's outcome: true when done; a failure shown once, as above.
    bool Reported(bool done, int error);
    // The message of a failed write, from the store's error number: the
    // file, the reason, and that nothing is kept until that is mended; ""
    // when there is nothing to say beyond what start-up says.
    std::string UnwrittenText(int error) const;
    // Says once that a counter step was skipped for a held lock.
    void NoteSkippedStep(const std::string& name);

    platform::SettingsStore store_;
    bool write_failure_shown_ = false;  // since the last write that succeeded
    bool skipped_step_said_ = false;    // since the last counter step taken
};

// The program-wide store: null until start-up creates it, before the
// application object and any window; deleted as the very last step of shutdown.
extern Registrator* AppRegistrator;

void CreateAppRegistrator();
void DeleteAppRegistrator();

// Fixtures of the measurement tests: a settings store in a temporary folder,
// a dataset text in a temporary file, the UI decimal separator with the
// matching process locale.
#pragma once

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui_locale.h"
#include "services/international_ini_file.h"
#include "services/registrator.h"
#include "support/read_ini_file.h"
#include "support/test_support.h"

namespace measurement_test {

using testing_support::LocaleCase;

// A Registrator on a fresh settings file; boxes go to a recorder.
class SettingsFixture {
public:
    SettingsFixture() {
        if (const char* old = std::getenv(platform::kSettingsFileVariable)) old_ = old;
        setenv(platform::kSettingsFileVariable, dir_.file("VM").c_str(), 1);
        store_ = std::make_unique<Registrator>(kAppRegistryKeyPath);
    }
    ~SettingsFixture() {
        store_.reset();
        if (old_)
            setenv(platform::kSettingsFileVariable, old_->c_str(), 1);
        else
            unsetenv(platform::kSettingsFileVariable);
    }
    Registrator& store() { return *store_; }
    const testing_support::RecordingDialogs& dialogs() const { return dialogs_; }

private:
    testing_support::TempDir dir_;
    testing_support::RecordingDialogs dialogs_;
    std::optional<std::string> old_;
    std::unique_ptr<Registrator> store_;
};

// A dataset file holding `text`, opened through the dataset INI reader.
class DatasetFixture {
public:
    explicit DatasetFixture(const std::string& text) {
        testing_support::WriteFile(dir_.file("d.vms"), text);
        ini_.reset(new InternationalIniFile(testing_support::ReadIniFile<InternationalIniFile>(path())));
    }
    InternationalIniFile& ini() { return *ini_; }
    std::string path() const { return dir_.file("d.vms"); }

private:
    testing_support::TempDir dir_;
    std::unique_ptr<InternationalIniFile> ini_;
};


}  // namespace measurement_test

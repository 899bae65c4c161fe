#pragma once

// Fixtures that put things back: a variable, a temporary folder, an environment variable, the
// casing language of the line hash.

#include "textdiff/HashUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace testsupport {

// Keeps a variable's value (a hook, a limit) and puts it back at the end of the scope, so a
// later test finds the program's own default.
template <typename T> class ScopedValue {
public:
    explicit ScopedValue(T& variable) : variable_(variable), saved_(variable) {}
    // sets the variable for the scope
    ScopedValue(T& variable, std::type_identity_t<T> value) : ScopedValue(variable) { variable_ = std::move(value); }
    ~ScopedValue() { variable_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velquist-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Root() const { return path_; }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to a file in the folder (and the folders on its way); returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value) const
    {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Upper-cases lines as in the given locale for the scope; neutral casing afterwards.
class ScopedCasingLanguage {
public:
    explicit ScopedCasingLanguage(std::string_view locale) { textdiff::SetCasingLanguage(locale); }
    ~ScopedCasingLanguage() { textdiff::SetCasingLanguage(""); }
    ScopedCasingLanguage(const ScopedCasingLanguage&) = delete;
    ScopedCasingLanguage& operator=(const ScopedCasingLanguage&) = delete;
};

} // namespace testsupport

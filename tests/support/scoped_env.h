// SPDX-License-Identifier: GPL-3.0-or-later
// Environment settings for the length of a test: each variable set (or unset) through the object
// gets back what it had before, set to its old value or unset, when the object goes.
#pragma once

#include <map>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv() = default;
    // Sets one variable at once; no value unsets it.
    ScopedEnv(const std::string& name, const std::optional<std::string>& value) { Set(name, value); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& name, const std::optional<std::string>& value);
    // Puts every variable back now.
    void Restore();

private:
    std::map<std::string, std::optional<std::string>> fSaved;  // what each variable had first
};

// LOCKVANE_CPU for the life of the object ("portable", "-avx2", ...; no value unsets it), with the
// processor features read again when it is set and when it is put back. Components keyed
// meanwhile keep the path they chose.
class ScopedCpuSetting {
public:
    explicit ScopedCpuSetting(const std::optional<std::string>& value);
    ~ScopedCpuSetting();
    ScopedCpuSetting(const ScopedCpuSetting&) = delete;
    ScopedCpuSetting& operator=(const ScopedCpuSetting&) = delete;

    // Another setting while the object lives; the one before it still comes back at the end.
    void Apply(const std::optional<std::string>& value);

private:
    ScopedEnv fEnv;
};

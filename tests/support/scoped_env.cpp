// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scoped_env.h"

#include <cstdlib>

#include "platform/CpuFeatures.h"

namespace {

void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    if (!fSaved.count(name)) {
        const char* old = std::getenv(name.c_str());
        fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    Put(name, value);
}

void ScopedEnv::Restore() {
    for (const auto& [name, value] : fSaved)
        Put(name, value);
    fSaved.clear();
}

ScopedEnv::~ScopedEnv() { Restore(); }

ScopedCpuSetting::ScopedCpuSetting(const std::optional<std::string>& value) { Apply(value); }

void ScopedCpuSetting::Apply(const std::optional<std::string>& value) {
    fEnv.Set("LOCKVANE_CPU", value);
    ReloadCpuFeatures();
}

ScopedCpuSetting::~ScopedCpuSetting() {
    fEnv.Restore();
    ReloadCpuFeatures();
}

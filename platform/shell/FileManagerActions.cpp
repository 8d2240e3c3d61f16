// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/FileManagerActions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/shell/ActionFolders.h"
#include "platform/shell/ActionTarget.h"
#include "platform/shell/ActionText.h"

namespace fs = std::filesystem;

namespace {

// Every file manager's format, in the order the actions are written. The order matters beyond
// the log: a folder made for several files is recorded by the first file written into it.
const std::vector<const TActionTarget*>& Targets() {
    static const std::vector<const TActionTarget*> targets = {&DolphinServiceMenus(), &FileManagerActionFiles(),
                                                              &NemoActions(), &NautilusScripts(), &ThunarActions()};
    return targets;
}

thread_local TActionLog* tCurrentLog = nullptr;

// Runs each file manager's step, collecting failures so that one file manager's trouble does not
// stop the others; every step goes to the current log when the run is finished.
class TSteps {
public:
    TSteps(bool install, const std::string& verb) : fInstall(install), fVerb(verb) {}

    // `place` names where the file manager's action lives; `step` returns whether it changed
    // something. Either may fail (without a home folder, for one).
    template <typename P, typename F>
    void Run(TFileManager manager, P&& place, F&& step) {
        TActionStep s;
        s.Manager = manager;
        s.Verb = fVerb;
        s.Install = fInstall;
        try {
            s.Place = place().string();
            s.Changed = step();
        } catch (const std::exception& e) {
            s.Error = e.what();
        }
        fSteps.push_back(std::move(s));
    }

    // Removes the folders the removed files recorded, as far as they are empty now, and notes
    // each one in the step of the file manager whose files recorded it.
    void RemoveRecordedFolders(const std::vector<std::pair<TFileManager, std::vector<fs::path>>>& recorded) {
        std::vector<fs::path> all;
        for (const auto& [manager, folders] : recorded)
            all.insert(all.end(), folders.begin(), folders.end());
        for (const fs::path& removed : RemoveEmptyFolders(all)) {
            for (const auto& [manager, folders] : recorded) {
                if (std::find(folders.begin(), folders.end(), removed) == folders.end())
                    continue;
                for (TActionStep& s : fSteps)
                    if (s.Manager == manager)
                        s.RemovedFolders.push_back(removed.string());
                break;
            }
        }
    }

    // The last step was left to the action for all users at Place.
    void MarkCovered(const std::string& Place) {
        fSteps.back().Covered = true;
        fSteps.back().Place = Place;
    }

    void Finish() const {
        TFailures failures;
        for (const TActionStep& s : fSteps) {
            if (tCurrentLog)
                tCurrentLog->Add(s);
            if (!s.Error.empty())
                failures.Add(s.Error);
        }
        failures.ThrowIfAny();
    }

private:
    bool fInstall;
    std::string fVerb;
    std::vector<TActionStep> fSteps;
};

}  // namespace

TActionLog::TActionLog() : fOuter(tCurrentLog) {
    tCurrentLog = this;
}

TActionLog::~TActionLog() {
    tCurrentLog = fOuter;
}

std::string FileManagerName(TFileManager Manager) {
    switch (Manager) {
        case TFileManager::Dolphin:
            return "Dolphin";
        case TFileManager::Nautilus:
            return "Files (Nautilus)";
        case TFileManager::Nemo:
            return "Nemo";
        case TFileManager::Thunar:
            return "Thunar";
        case TFileManager::FileManagerActions:
            return "PCManFM-Qt, PCManFM and Caja";
    }
    return "?";
}

bool IsValidVerbName(const std::string& Verb) {
    if (Verb.empty() || Verb[0] == '.')
        return false;
    for (const char c : Verb)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

void InstallFileManagerActions(const TShellVerbAction& Action) {
    if (!IsValidVerbName(Action.Verb))
        throw EShellActionError("invalid verb name '" + Action.Verb + "'");
    const std::string label = CleanLabel(Action.Label, Action.Verb);
    const bool textOk = CommandFitsTextFormat(Action);
    TSteps steps(true, Action.Verb);
    std::string covered;
    for (const TActionTarget* target : Targets()) {
        steps.Run(
            target->Manager(), [&] { return target->Place(Action.Verb); },
            [&] {
                // A command the format cannot hold removes any older action instead.
                if (!textOk && target->TextFormatName()) {
                    std::vector<fs::path> unused;
                    target->Remove(Action.Verb, unused);
                    throw EShellActionError(std::string("the command holds characters that cannot be written in ") +
                                            target->TextFormatName());
                }
                // Where the file manager would list the user's copy beside the system's action,
                // the system's one is all there is.
                if (const fs::path system = target->CoveredBy(Action); !system.empty()) {
                    std::vector<fs::path> unused;
                    target->Remove(Action.Verb, unused);
                    covered = system.string();
                    return false;
                }
                return target->Install(Action, label);
            });
        if (!covered.empty())
            steps.MarkCovered(covered);
        covered.clear();
    }
    steps.Finish();
}

bool RemoveFileManagerActions(const std::string& Verb) {
    if (!IsValidVerbName(Verb))
        return false;
    bool removed = false;
    TSteps steps(false, Verb);
    std::vector<std::pair<TFileManager, std::vector<fs::path>>> recorded;
    for (const TActionTarget* target : Targets()) {
        recorded.emplace_back(target->Manager(), std::vector<fs::path>());
        steps.Run(
            target->Manager(), [&] { return target->Place(Verb); },
            [&] {
                const bool done = target->Remove(Verb, recorded.back().second);
                removed |= done;
                return done;
            });
    }
    steps.RemoveRecordedFolders(recorded);
    steps.Finish();
    return removed;
}

std::vector<TActionFile> SystemWideActionFiles(const TShellVerbAction& Action) {
    if (!IsValidVerbName(Action.Verb))
        throw EShellActionError("invalid verb name '" + Action.Verb + "'");
    if (!CommandFitsTextFormat(Action))
        throw EShellActionError("the command holds characters that cannot be written in an action file");
    const std::string label = CleanLabel(Action.Label, Action.Verb);
    std::vector<TActionFile> files;
    for (const TVerbFileTarget* target : {&DolphinServiceMenus(), &NemoActions(), &FileManagerActionFiles()})
        files.push_back(target->SystemWideFile(Action, label));
    return files;
}

bool FileManagerActionsExist(const std::string& Verb) {
    if (!IsValidVerbName(Verb))
        return false;
    try {
        for (const TActionTarget* target : Targets())
            if (target->Has(Verb))
                return true;
        return false;
    } catch (const EShellActionError&) {
        return false;  // no home folder: nothing can be there
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/ActionTarget.h"

#include "platform/shell/ActionFiles.h"

namespace fs = std::filesystem;

fs::path TVerbFileTarget::RelativePath(const std::string& Verb) const {
    // "kio/servicemenus", "open" and ".desktop" give kio/servicemenus/open.desktop. The verb must
    // hold no slash; callers check it with IsValidVerbName first.
    return fs::path(fFormat.Folder) / (Verb + fFormat.Extension);
}

fs::path TVerbFileTarget::UserFile(const std::string& Verb) const {
    return DataHome() / RelativePath(Verb);
}

fs::path TVerbFileTarget::Place(const std::string& Verb) const {
    return UserFile(Verb).parent_path();
}

bool TVerbFileTarget::Install(const TShellVerbAction& Action, const std::string& Label) const {
    // The format's Content function must write this same marker line, or the next install would
    // refuse the file as someone else's.
    return WriteOurFile(UserFile(Action.Verb), fFormat.Content(Action, Label), fFormat.Mode, MarkerLine(Action.Verb));
}

bool TVerbFileTarget::Remove(const std::string& Verb, std::vector<fs::path>& Folders) const {
    return RemoveOurFile(UserFile(Verb), MarkerLine(Verb), Folders);
}

bool TVerbFileTarget::Has(const std::string& Verb) const {
    return IsOurs(UserFile(Verb), MarkerLine(Verb));
}

fs::path TVerbFileTarget::CoveredBy(const TShellVerbAction& Action) const {
    if (!fFormat.ListsBoth)
        return {};
    for (const fs::path& dir : DataDirs()) {
        const fs::path file = dir / RelativePath(Action.Verb);
        if (IsOurs(file, MarkerLine(Action.Verb)))
            return file.parent_path();
    }
    return {};
}

TActionFile TVerbFileTarget::SystemWideFile(const TShellVerbAction& Action, const std::string& Label) const {
    return {RelativePath(Action.Verb).string(), fFormat.Content(Action, Label)};
}

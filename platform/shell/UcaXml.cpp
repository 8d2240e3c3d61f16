// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/UcaXml.h"

#include <cctype>
#include <cstring>

// On false the layout may be partly filled and must not be used. The id is compared byte for byte,
// without trimming or decoding entities.
bool ScanUca(const std::string& x, const std::string& id, TUcaLayout& layout) {
    layout = TUcaLayout{};
    // Names of the elements still open; the size is the depth, 1 directly inside the root and 2
    // inside an action.
    std::vector<std::string> open;
    bool rootSeen = false, rootClosed = false;
    size_t actionBegin = 0;
    bool actionIsOurs = false;
    size_t i = 0;
    auto skipPast = [&](const char* terminator) {
        const size_t at = x.find(terminator, i);
        if (at == std::string::npos)
            return false;
        i = at + std::strlen(terminator);
        return true;
    };
    while (i < x.size()) {
        if (x[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(x[i])))
                return false;  // text outside the root
            ++i;
            continue;
        }
        if (x.compare(i, 4, "<!--") == 0) {
            if (!skipPast("-->"))
                return false;
        } else if (x.compare(i, 9, "<![CDATA[") == 0) {
            // Skipped as a whole, so a '<' within it is not read as a tag.
            if (open.empty() || !skipPast("]]>"))
                return false;
        } else if (x.compare(i, 2, "<?") == 0) {
            if (!skipPast("?>"))
                return false;
        } else if (x.compare(i, 2, "<!") == 0) {
            if (rootSeen)
                return false;
            // An internal subset can contain '>' itself, so the first '>' would not reliably end
            // the declaration.
            const size_t close = x.find('>', i);
            if (close == std::string::npos || x.substr(i, close - i).find('[') != std::string::npos)
                return false;  // a document type with an internal subset is not something Thunar writes
            i = close + 1;
        } else {
            const size_t tagStart = i;
            const bool closing = x.compare(i, 2, "</") == 0;
            size_t j = i + (closing ? 2 : 1);
            const size_t nameStart = j;
            while (j < x.size() && !std::isspace(static_cast<unsigned char>(x[j])) && x[j] != '>' && x[j] != '/')
                ++j;
            const std::string name = x.substr(nameStart, j - nameStart);
            if (name.empty())
                return false;
            // A '>' inside a quoted attribute value does not end the tag.
            char quote = 0;
            while (j < x.size() && (quote || x[j] != '>')) {
                if (quote && x[j] == quote)
                    quote = 0;
                else if (!quote && (x[j] == '"' || x[j] == '\''))
                    quote = x[j];
                ++j;
            }
            if (j >= x.size())
                return false;
            const bool selfClosing = !closing && x[j - 1] == '/';
            i = j + 1;
            if (closing) {
                if (open.empty() || open.back() != name)
                    return false;
                // Popped first, so a size of 1 below means that the closed action was a direct
                // child of the root. The range stored runs from its '<' up to, but not including,
                // i.
                open.pop_back();
                if (open.empty()) {
                    layout.RootEnd = tagStart;
                    rootClosed = true;
                } else if (open.size() == 1 && name == "action" && actionIsOurs) {
                    layout.Ours.emplace_back(actionBegin, i);
                }
                continue;
            }
            if (open.empty()) {
                // A self-closed root is refused too, as it has no closing tag to insert before.
                if (rootSeen || name != "actions" || selfClosing)
                    return false;
                rootSeen = true;
            }
            if (open.size() == 1 && name == "action") {
                actionBegin = tagStart;
                actionIsOurs = false;
            }
            if (open.size() == 2 && open.back() == "action" && name == "unique-id" && !selfClosing) {
                // i stays put, so the main loop still reads the closing tag and keeps the stack
                // balanced.
                const size_t textEnd = x.find('<', i);
                if (textEnd == std::string::npos)
                    return false;
                if (x.substr(i, textEnd - i) == id)
                    actionIsOurs = true;
            }
            if (!selfClosing)
                open.push_back(name);
        }
    }
    return rootSeen && rootClosed && open.empty();
}

// Cuts from the last range to the first, so the earlier offsets stay valid. With 10-20 and 30-40,
// cutting 10-20 first would shift the second range to 20-30.
std::string WithoutOurActions(std::string x, const TUcaLayout& layout) {
    for (auto it = layout.Ours.rbegin(); it != layout.Ours.rend(); ++it) {
        size_t end = it->second;
        // The line break after the action goes with it, or each removal would leave an empty line.
        if (end < x.size() && x[end] == '\n')
            ++end;
        x.erase(it->first, end - it->first);
    }
    return x;
}

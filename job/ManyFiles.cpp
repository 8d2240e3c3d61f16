// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ManyFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>

#include "job/FileNames.h"
#include "job/OutputFile.h"
#include "job/OutputName.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The last part of a name, a folder's given with or without its final "/".
std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return ExtractFileName(path);
}

}  // namespace

bool IsOurTemporary(const std::string& Name) {
    const size_t at = Name.rfind(kPartialMarker);
    if (at == std::string::npos || at == 0)
        return false;
    const size_t tail = at + std::strlen(kPartialMarker);
    if (Name.size() != tail + 6)
        return false;
    return std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(tail), Name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::vector<TManyFileItem> ManyFileItems(const std::vector<std::string>& Operands, bool ModeEncrypt, TFileFormat Format, bool Recursive,
                                         const std::optional<std::string>& TargetFolder,
                                         std::vector<std::string>& Problems, std::vector<std::string>* Temporaries) {
    std::vector<TManyFileItem> items;
    auto add = [&](const std::string& input, const std::string& relativeFolder) {
        const std::string name = ProposedOutputName(LastComponent(input), ModeEncrypt, Format);
        TManyFileItem item;
        item.Input = input;
        if (TargetFolder) {
            item.Output = JoinPath(JoinPath(*TargetFolder, relativeFolder), name);
        } else {
            item.Output = ExtractFilePath(input) + name;
        }
        items.push_back(std::move(item));
    };
    for (const std::string& operand : Operands) {
        struct stat st {};
        if (operand != "-" && ::stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!Recursive) {
                Problems.push_back(Quoted(operand) + " is a folder (use -r to process the files in it)");
                continue;
            }
            // Under a target folder the folder keeps its own name, as a recursive copy would.
            const std::string base = LastComponent(operand);
            const std::string top = (base == "." || base == ".." || base == "/") ? "" : base;
            std::vector<std::pair<std::string, std::string>> found;
            std::error_code ec;
            fs::recursive_directory_iterator it(operand, fs::directory_options::none, ec), end;
            if (ec) {
                Problems.push_back("cannot read folder " + Quoted(operand) + ": " + ec.message());
                continue;
            }
            for (; it != end; it.increment(ec)) {
                if (ec) {
                    Problems.push_back("cannot read folder " + Quoted(operand) + ": " + ec.message());
                    break;
                }
                std::error_code fileEc;
                if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc))
                    continue;
                const std::string path = it->path().string();
                if (IsOurTemporary(it->path().filename().string())) {
                    if (Temporaries)
                        Temporaries->push_back(path);  // a job's temporary, running or left by a crash
                    continue;
                }
                const std::string rel = it->path().parent_path().lexically_relative(operand).string();
                found.emplace_back(path, JoinPath(top, rel == "." ? "" : rel));
            }
            std::sort(found.begin(), found.end());
            for (const auto& [path, rel] : found)
                add(path, rel);
            continue;
        }
        if (operand == "-") {
            Problems.push_back("'-' (standard input) takes the two-operand form: INPUT OUTPUT");
            continue;
        }
        add(operand, "");
    }
    return items;
}

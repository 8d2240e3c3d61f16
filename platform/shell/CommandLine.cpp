// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/CommandLine.h"

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
    const std::string& s = CommandLine;
    const size_t n = s.size();
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        // An argument has begun once a non-blank is seen, so "" alone gives one empty argument. An
        // unclosed quote runs to the end of the text without an error.
        while (i < n) {
            const char c = s[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                size_t count = 0;
                while (i < n && s[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && s[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote; with
                    // two, the quote is left for the next pass, which opens or closes the quoted
                    // part.
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string QuoteCommandLineArgument(const std::string& Argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : Argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubles the held backslashes and adds one for the quote itself: one backslash before
            // a quote becomes three.
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += c;
        backslashes = 0;
    }
    // Backslashes right before the closing quote must be doubled, or they would escape it.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

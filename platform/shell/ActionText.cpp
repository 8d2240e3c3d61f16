// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/ActionText.h"

#include "platform/Utf8.h"

bool FitsTextFormat(const std::string& Text) {
    for (const char c : Text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F)
            return false;
    }
    return IsValidUtf8(Text);
}

bool CommandFitsTextFormat(const TShellVerbAction& Action) {
    // Selected-file arguments are skipped because their Text is never written; a file code takes
    // their place.
    for (const auto& arg : Action.Command)
        if (!arg.IsSelectedFile && !FitsTextFormat(arg.Text))
            return false;
    return true;
}

std::string CleanLabel(const std::string& Label, const std::string& Verb) {
    std::string out;
    for (size_t i = 0; i < Label.size();) {
        const size_t len = Utf8SequenceLength(Label, i);
        const auto u = static_cast<unsigned char>(Label[i]);
        if (len == 0)
            out += '?';
        else if (u < 0x20 || u == 0x7F)
            out += ' ';
        else
            out.append(Label, i, len);
        // An undecodable byte has length 0 but still moves on by one, so the loop ends and each
        // such byte gives its own '?'.
        i += len ? len : 1;
    }
    // A label of blanks alone counts as empty, including blanks that were control characters: a
    // tab and a line break become two spaces, and the verb is used.
    return out.find_first_not_of(' ') == std::string::npos ? Verb : out;
}

std::string Replace(const std::string& Text, char From, const std::string& To) {
    std::string out;
    for (const char c : Text) {
        if (c == From)
            out += To;
        else
            out += c;
    }
    return out;
}

std::string EscapePercent(const std::string& Text) {
    return Replace(Text, '%', "%%");
}

std::string ShellQuote(const std::string& Text) {
    // it's becomes 'it'\''s', and empty text becomes '', which keeps an empty argument in the
    // command.
    return "'" + Replace(Text, '\'', "'\\''") + "'";
}

std::string DesktopQuote(const std::string& Text) {
    std::string out = "\"";
    for (const char c : Text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Runs over text that DesktopQuote has already escaped, so its backslashes are doubled again: $
// becomes \$ there and \\$ here.
std::string KeyFileEscape(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                // Readers skip blanks after the equals sign, so only a leading space needs the
                // escape.
                out += (i == 0) ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string XmlEscape(const std::string& Text) {
    std::string out;
    // A single pass over the input, so the ampersand of an entity just written is not escaped
    // again.
    for (const char c : Text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string JoinCommand(const std::vector<TShellVerbArgument>& Command, const std::string& FileCode,
                        std::string (*Quote)(const std::string&)) {
    std::string out;
    for (const auto& arg : Command) {
        if (!out.empty())
            out += ' ';
        // FileCode goes in unquoted for the file manager to expand. Quote must return something
        // even for empty text, as the quoting functions here do, or the separator before the next
        // argument could be missing.
        out += arg.IsSelectedFile ? FileCode : Quote(arg.Text);
    }
    return out;
}

std::string ShellQuoteFieldText(const std::string& Text) {
    return ShellQuote(EscapePercent(Text));
}

std::string DesktopExec(const TShellVerbAction& Action) {
    return JoinCommand(Action.Command, "%F", [](const std::string& t) { return DesktopQuote(EscapePercent(t)); });
}

std::string Lines(std::initializer_list<std::string> Each) {
    std::string out;
    for (const std::string& line : Each)
        out += line + "\n";
    return out;
}

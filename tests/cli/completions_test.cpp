// SPDX-License-Identifier: GPL-3.0-or-later
// The bash, zsh and fish completions against lockvane-cli's own command table: each shell offers
// exactly the commands the program dispatches, for each command exactly the options it accepts,
// and cipher and hash names that the program resolves, covering every algorithm it knows. A
// command or option added to the table and not to a completion fails here, and so does one the
// completions offer that the program refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/commands.h"
#include "crypto/registry.h"
#include "tests/support/process.h"

namespace {

using Names = std::set<std::string>;

// What a completion script offers.
struct Offer {
    Names commands;
    std::map<std::string, Names> options;  // command -> option spellings offered after it
    std::vector<std::string> ciphers, hashes;
};

std::string ReadText(const std::string& name) {
    std::ifstream in(std::string(LOCKVANE_COMPLETIONS_DIR) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) {
        const auto w = Words(part);
        if (!w.empty())
            out.push_back(w.front());
    }
    return out;
}

std::string Match1(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern)))
        return {};
    return m[1];
}

// The text between "KEY" and the "esac" that closes it.
std::string CaseBlock(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    return text.substr(at + key.size(), text.find("esac", at) - at - key.size());
}

Offer ReadBash(const std::string& text) {
    Offer o;
    for (const auto& w : Words(Match1(text, R"(local commands="([^"]*)\")")))
        o.commands.insert(w);
    o.ciphers = Words(Match1(text, R"(local ciphers="([^"]*)\")"));
    o.hashes = Words(Match1(text, R"(local hashes="([^"]*)\")"));
    const std::string block = CaseBlock(text, "case ${words[1]} in");
    const std::regex entry(R"(([A-Za-z0-9_| -]+)\)\s*opts="([^"]*)\")");
    for (std::sregex_iterator it(block.begin(), block.end(), entry), end; it != end; ++it)
        for (const auto& command : Split((*it)[1], '|'))
            for (const auto& w : Words((*it)[2]))
                o.options[command].insert(w);
    return o;
}

// zsh arrays "name=(...)", their contents with quoted parts kept as they are.
std::map<std::string, std::string> ZshArrays(const std::string& text) {
    std::map<std::string, std::string> arrays;
    const std::regex start(R"((\w+)=\()");
    for (std::sregex_iterator it(text.begin(), text.end(), start), end; it != end; ++it) {
        size_t i = static_cast<size_t>(it->position() + it->length());
        int depth = 1;
        char quote = 0;
        const size_t from = i;
        for (; i < text.size() && depth > 0; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
        }
        arrays[(*it)[1]] = text.substr(from, i - from - 1);
    }
    return arrays;
}

Offer ReadZsh(const std::string& text) {
    Offer o;
    auto arrays = ZshArrays(text);
    o.ciphers = Words(arrays["ciphers"]);
    o.hashes = Words(arrays["hashes"]);
    const std::regex command(R"('([a-z][a-z0-9-]*):)");
    const std::string& commands = arrays["commands"];
    for (std::sregex_iterator it(commands.begin(), commands.end(), command), end; it != end; ++it)
        o.commands.insert((*it)[1]);
    const std::string block = CaseBlock(text, "case $words[2] in");
    const std::regex entry(R"(([a-z0-9|-]+)\)([\s\S]*?);;)");
    // An option is a brace pair {-x,--long} or an entry that starts with its name: '--long[...]',
    // or '(exclusions)--long[...]'.
    const std::regex brace(R"(\{(-[A-Za-z0-9-]+),(--[A-Za-z0-9-]+)\})");
    const std::regex named(R"(['\)](--?[A-Za-z0-9][A-Za-z0-9-]*)\[)");
    for (std::sregex_iterator it(block.begin(), block.end(), entry), end; it != end; ++it) {
        std::string body = (*it)[2];
        for (const auto& [name, content] : arrays)
            for (size_t at; (at = body.find("$" + name + " ")) != std::string::npos ||
                            (at = body.find("$" + name + "\n")) != std::string::npos;)
                body.replace(at, name.size() + 1, content);
        for (const auto& c : Split((*it)[1], '|')) {
            Names& names = o.options[c];
            for (std::sregex_iterator b(body.begin(), body.end(), brace), e; b != e; ++b) {
                names.insert((*b)[1]);
                names.insert((*b)[2]);
            }
            for (std::sregex_iterator s(body.begin(), body.end(), named), e; s != e; ++s)
                names.insert((*s)[1]);
        }
    }
    return o;
}

// A fish line as the shell splits it: blanks separate words, quotes group and are removed.
std::vector<std::string> FishWords(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

Offer ReadFish(const std::string& text) {
    Offer o;
    std::map<std::string, std::vector<std::string>> vars;
    auto expand = [&](const std::string& s) {
        std::string out;
        for (const auto& w : Words(s)) {
            if (w.size() > 1 && w[0] == '$' && vars.count(w.substr(1)))
                for (const auto& v : vars[w.substr(1)])
                    out += v + " ";
            else
                out += w + " ";
        }
        return Words(out);
    };
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto w = FishWords(line);
        if (w.size() >= 3 && w[0] == "set" && w[1] == "-l") {
            vars[w[2]] = std::vector<std::string>(w.begin() + 3, w.end());
            continue;
        }
        if (w.empty() || w[0] != "complete")
            continue;
        std::vector<std::string> condition;
        Names options;
        std::string argument;
        for (size_t i = 1; i + 1 < w.size(); ++i) {
            if (w[i] == "-n")
                condition = expand(w[i + 1]);
            else if (w[i] == "-s")
                options.insert("-" + w[i + 1]);
            else if (w[i] == "-l")
                options.insert("--" + w[i + 1]);
            else if (w[i] == "-a")
                argument = w[i + 1];
        }
        if (condition.size() >= 2 && condition[0] == "not" && condition[1] == "__fish_seen_subcommand_from") {
            if (!argument.empty())
                o.commands.insert(argument);
        } else if (!condition.empty() && condition[0] == "__fish_seen_subcommand_from") {
            for (size_t i = 1; i < condition.size(); ++i)
                o.options[condition[i]].insert(options.begin(), options.end());
        }
    }
    o.ciphers = vars["ciphers"];
    o.hashes = vars["hashes"];
    return o;
}

struct Shell {
    const char* name;
    const char* file;
    Offer (*read)(const std::string&);
};

void PrintTo(const Shell& shell, std::ostream* os) { *os << shell.file; }

const Shell kShells[] = {
    {"bash", "lockvane-cli.bash", ReadBash},
    {"zsh", "_lockvane-cli", ReadZsh},
    {"fish", "lockvane-cli.fish", ReadFish},
};

Names TableCommands() {
    Names names;
    for (const CommandEntry& c : CommandTable())
        names.insert(c.name);
    return names;
}

Names OptionsOf(const CommandEntry& c) {
    Names names;
    for (const OptionRule& r : c.rules()) {
        if (!r.shortName.empty())
            names.insert(r.shortName);
        if (!r.longName.empty())
            names.insert(r.longName);
    }
    return names;
}

class Completions : public ::testing::TestWithParam<Shell> {
protected:
    Offer offer = GetParam().read(ReadText(GetParam().file));
};

TEST_P(Completions, OfferExactlyTheCommandsOfTheTable) {
    ASSERT_FALSE(offer.commands.empty()) << "no commands read from " << GetParam().file;
    Names offered = offer.commands;
    offered.erase("help");  // the program's other spelling of --help
    EXPECT_EQ(offered, TableCommands());
}

TEST_P(Completions, OfferExactlyTheOptionsOfEachCommand) {
    for (const CommandEntry& c : CommandTable())
        EXPECT_EQ(offer.options[c.name], OptionsOf(c)) << "options of " << c.name;
    for (const auto& [command, names] : offer.options)
        EXPECT_TRUE(TableCommands().count(command)) << "options offered after an unknown command " << command;
}

TEST_P(Completions, AlgorithmNamesResolveAndCoverTheRegistry) {
    std::set<int> ciphers, hashes;
    for (const auto& name : offer.ciphers) {
        const TDCP_cipherclass* c = FindCipherClass(name);
        ASSERT_NE(c, nullptr) << "cipher " << name;
        EXPECT_TRUE(ciphers.insert(c->GetId()).second) << "cipher offered twice: " << name;
    }
    for (const auto& name : offer.hashes) {
        const TDCP_hashclass* h = FindHashClass(name);
        ASSERT_NE(h, nullptr) << "hash " << name;
        EXPECT_TRUE(hashes.insert(h->GetId()).second) << "hash offered twice: " << name;
    }
    EXPECT_EQ(ciphers.size(), CipherClasses().size());
    EXPECT_EQ(hashes.size(), HashClasses().size());
}

INSTANTIATE_TEST_SUITE_P(Shells, Completions, ::testing::ValuesIn(kShells),
                         [](const auto& info) { return std::string(info.param.name); });

// The readers above on a fault each: a command, an option or a name the table lacks is seen.
TEST(CompletionReaders, SeeWhatATableLacks) {
    const Offer bash = ReadBash(
        "local commands=\"encrypt frobnicate\"\nlocal ciphers=\"Nonesuch\"\n"
        "case ${words[1]} in\n encrypt | frobnicate) opts=\"-c --bogus\n -z\" ;;\nesac\n");
    EXPECT_EQ(bash.commands, (Names{"encrypt", "frobnicate"}));
    EXPECT_EQ(bash.options.at("frobnicate"), (Names{"-c", "--bogus", "-z"}));
    EXPECT_EQ(FindCipherClass(bash.ciphers.at(0)), nullptr);
    const Offer zsh = ReadZsh(
        "opts=(\n  '(-x --xx)'{-x,--xx}'[x]:x:(a b)'\n  '(-x)--yy[y]'\n)\n"
        "commands=(\n 'encrypt:e'\n 'frobnicate:f'\n)\n"
        "case $words[2] in\n  encrypt) _arguments -s $opts ;;\n  frobnicate) _arguments '--zz[z]' ;;\nesac\n");
    EXPECT_EQ(zsh.commands, (Names{"encrypt", "frobnicate"}));
    EXPECT_EQ(zsh.options.at("encrypt"), (Names{"-x", "--xx", "--yy"}));
    EXPECT_EQ(zsh.options.at("frobnicate"), (Names{"--zz"}));
    const Offer fish = ReadFish(
        "set -l commands encrypt frobnicate\nset -l both \"__fish_seen_subcommand_from encrypt frobnicate\"\n"
        "complete -c lockvane-cli -n \"not __fish_seen_subcommand_from $commands\" -a frobnicate -d 'F'\n"
        "complete -c lockvane-cli -n $both -s q -l quiet -d 'Be -s quiet'\n");
    EXPECT_EQ(fish.commands, (Names{"frobnicate"}));
    EXPECT_EQ(fish.options.at("encrypt"), (Names{"-q", "--quiet"}));
    EXPECT_EQ(fish.options.at("frobnicate"), (Names{"-q", "--quiet"}));
}

// The help names each command of the table and no other.
TEST(CommandTable, IsWhatTheHelpDescribes) {
    const ProcessResult r = RunProcess({LOCKVANE_CLI_PATH, "--help"});
    ASSERT_EQ(r.status, 0);
    const size_t from = r.out.find("Commands:\n"), to = r.out.find("\nOptions:");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::istringstream in(r.out.substr(from, to - from));
    Names described;
    const std::regex line(R"(^  ([a-z][a-z|]*)( |$).*)");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            for (const auto& c : Split(m[1], '|'))
                described.insert(c);
    }
    EXPECT_EQ(described, TableCommands());
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The shell verbs as the file managers see them: every file that registration writes is read
// back the way its file manager reads it (GLib's key-file, XML and command-line parsers, which
// Nemo, Thunar and the file-manager actions use, plus a strict reading of the Desktop Entry Exec
// rules that Dolphin follows), the resulting command is started with this test program standing
// in for lockvane, and the arguments it received are compared with [program, file, direction].
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ShellVerbs.h"
#include "app/StartUp.h"
#include "platform/shell/ActionFolders.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/FileManagerActions.h"
#include "platform/shell/Registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

namespace {

// ---------------------------------------------------------------------------------------------
// The stand-in: started with LOCKVANE_TEST_RECORD_DIR set, this program writes the arguments it
// was given (argv[0] included, NUL-separated, exactly as the kernel passed them) to a file of
// that folder and ends before any test runs.

const char* const kRecordVar = "LOCKVANE_TEST_RECORD_DIR";

// Runs as a static initialiser, before main and so before gtest starts. Without the variable it
// yields false and the tests go on as usual. With it the process ends here through _exit, which
// skips exit handlers and static destructors. Exit code 3 means the record could not be written,
// which RunRecorded reports as a failed run.
const bool kIsStandIn = [] {
    const char* dir = std::getenv(kRecordVar);
    if (!dir)
        return false;
    // No argv is at hand before main, so the arguments come from the kernel's own copy.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(std::string(dir) + "/" + std::to_string(getpid()), std::ios::binary);
    out << args;
    // Closing flushes the data, so a late write error is part of the stream state tested next.
    out.close();
    _exit(out ? 0 : 3);
}();

// Starts argv (argv[0] is the program, not searched in PATH) in `cwd`, with the record folder
// set, waits for it and returns every record made meanwhile, one per stand-in process.
std::vector<Argv> RunRecorded(const Argv& argv, const std::string& cwd = "") {
    // A fresh folder for each call keeps the records of one run apart from those of another.
    TempDir records;
    const pid_t pid = fork();
    if (pid == 0) {
        // chdir changes the folder but leaves PWD at the parent's value, so both are set, as a
        // script may read either. The exit codes follow the shell's habit: 126 when the start
        // could not be prepared, 127 when the program could not be executed.
        if (!cwd.empty() && (chdir(cwd.c_str()) != 0 || setenv("PWD", cwd.c_str(), 1) != 0))
            _exit(126);
        // Set in the child alone. The parent stays a test run, while a script started here passes
        // the variable on to the programs it starts.
        setenv(kRecordVar, records.Path().c_str(), 1);
        std::vector<char*> args;
        // The pointers refer to the strings in argv, which outlive the call. execv does not modify
        // them despite its non-const parameter.
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // The records are read as soon as this process has ended, so a script passes only if the
    // programs it starts have written theirs by then.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " running " << argv[0];
    std::vector<Argv> found;
    // The order of the directory entries is unspecified, so a caller expecting several records has
    // to sort them.
    for (const auto& e : fs::directory_iterator(records.Path())) {
        const auto bytes = ReadFile(e.path().string());
        Argv args;
        std::string current;
        // A NUL ends each argument instead of separating two, so empty arguments survive: the
        // bytes "a", NUL, NUL, "b", NUL give "a", "" and "b".
        for (const uint8_t b : bytes) {
            if (b == 0) {
                args.push_back(current);
                current.clear();
            } else {
                current += static_cast<char>(b);
            }
        }
        found.push_back(args);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Reading the files back.

std::string Slurp(const fs::path& p) {
    const auto bytes = ReadFile(p.string());
    return std::string(bytes.begin(), bytes.end());
}

// Owns a GLib key file from construction to destruction. It is handed around in a unique_ptr,
// since a copy of the struct would hold the same pointer and free it a second time.
struct TKeyFile {
    GKeyFile* f = g_key_file_new();
    ~TKeyFile() { g_key_file_free(f); }
    // A string value with the key-file escapes undone; fails the test if it is missing.
    std::string Get(const char* group, const char* key) const {
        GError* error = nullptr;
        // Returns a newly allocated string, which is copied below and then released with g_free.
        gchar* value = g_key_file_get_string(f, group, key, &error);
        if (!value) {
            // The failure is recorded without ending the test. The caller goes on with an empty
            // string, so its own comparisons may fail as well.
            ADD_FAILURE() << "[" << group << "] " << key << ": " << (error ? error->message : "?");
            g_clear_error(&error);
            return {};
        }
        std::string s = value;
        g_free(value);
        return s;
    }
};

// Returns an object even when loading fails. The failure is already recorded, and each later Get
// then reports its missing key instead of meeting a null pointer.
std::unique_ptr<TKeyFile> LoadKeyFile(const fs::path& p) {
    auto kf = std::make_unique<TKeyFile>();
    GError* error = nullptr;
    EXPECT_TRUE(g_key_file_load_from_file(kf->f, p.c_str(), G_KEY_FILE_NONE, &error))
        << p << ": " << (error ? error->message : "");
    // The error is still null after a successful load, which g_clear_error accepts.
    g_clear_error(&error);
    return kf;
}

// GLib wraps the text in single quotes and writes a quote inside it as '\'', so it's becomes
// 'it'\''s' and a shell-style parser gives back the same bytes.
std::string GShellQuote(const std::string& s) {
    gchar* q = g_shell_quote(s.c_str());
    std::string r = q;
    g_free(q);
    return r;
}

// Field codes replaced in the text as the GLib-based file managers (Nemo, Thunar, the file-manager
// actions, GIO's launcher) and KDE's launcher do it: the selected files shell-quoted and separated
// by blanks, "%%" as "%".
std::string ExpandFieldCodes(const std::string& command, char fileCode, const Argv& files) {
    std::string line;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != '%' || i + 1 == command.size()) {
            line += command[i];
            continue;
        }
        const char code = command[++i];
        if (code == fileCode) {
            for (size_t f = 0; f < files.size(); ++f)
                line += (f ? " " : "") + GShellQuote(files[f]);
        }
        else if (code == '%')
            line += '%';
        else
            ADD_FAILURE() << "unexpected field code %" << code << " in " << command;
    }
    return line;
}

// The expanded text split by g_shell_parse_argv, as those file managers run it.
Argv GlibStyleArgv(const std::string& command, char fileCode, const Argv& files) {
    const std::string line = ExpandFieldCodes(command, fileCode, files);
    gint argc = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    Argv out;
    if (!g_shell_parse_argv(line.c_str(), &argc, &argv, &error)) {
        ADD_FAILURE() << "g_shell_parse_argv: " << error->message << " in " << line;
        g_clear_error(&error);
        return out;
    }
    for (gint i = 0; i < argc; ++i)
        out.emplace_back(argv[i]);
    g_strfreev(argv);
    return out;
}

// The Desktop Entry rules, strictly: arguments separated by spaces; an argument holding a
// reserved character must be quoted in whole, inside quotes only '"', '`', '$' and '\' may be
// escaped; quoting is undone before field codes are expanded; %F stands alone for the files;
// elsewhere only "%%" (a literal '%') may appear.
Argv DesktopEntryArgv(const std::string& exec, const Argv& files) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    Argv argv;
    size_t i = 0;
    const size_t n = exec.size();
    while (i < n) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        bool quoted = false;
        if (exec[i] == '"') {
            quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = exec[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    if (i + 1 >= n || std::string("\"`$\\").find(exec[i + 1]) == std::string::npos) {
                        ADD_FAILURE() << "bad escape in " << exec;
                        return {};
                    }
                    arg += exec[i + 1];
                    i += 2;
                    continue;
                }
                EXPECT_TRUE(c != '`' && c != '$') << "unescaped " << c << " inside quotes in " << exec;
                arg += c;
                ++i;
            }
            EXPECT_TRUE(closed) << exec;
            EXPECT_TRUE(i == n || exec[i] == ' ') << "quote does not cover the whole argument in " << exec;
        } else {
            while (i < n && exec[i] != ' ') {
                EXPECT_EQ(reserved.find(exec[i]), std::string::npos) << "unquoted reserved character in " << exec;
                arg += exec[i++];
            }
        }
        if (!quoted && arg == "%F") {
            argv.insert(argv.end(), files.begin(), files.end());
            continue;
        }
        std::string expanded;
        for (size_t k = 0; k < arg.size(); ++k) {
            if (arg[k] == '%') {
                EXPECT_TRUE(k + 1 < arg.size() && arg[k + 1] == '%') << "stray field code in " << exec;
                ++k;
            }
            expanded += arg[k];
        }
        argv.push_back(expanded);
    }
    return argv;
}

// Thunar's actions, read with GLib's XML parser (the one Thunar uses): each action's child
// elements and their texts.
using TThunarAction = std::map<std::string, std::string>;

// Walks the XML with a stack of the open elements. Depth 1 is inside the root, depth 2 inside an
// action and depth 3 inside one of its fields. A parse error fails the test, and the actions read
// up to that point are returned.
std::vector<TThunarAction> ReadThunarActions(const fs::path& p) {
    struct State {
        std::vector<std::string> stack;
        std::vector<TThunarAction> actions;
    } state;
    GMarkupParser parser{};
    // The callbacks are C function pointers, so the lambdas capture nothing and reach the state
    // through the data pointer.
    parser.start_element = [](GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                              GError**) {
        auto* s = static_cast<State*>(data);
        // The stack still holds only the parents here, as the new element is pushed at the end.
        // Size 1 therefore means a child of the root, and size 2 a field of the current action.
        if (s->stack.size() == 1 && std::strcmp(name, "action") == 0)
            s->actions.emplace_back();
        if (s->stack.size() == 2)
            s->actions.back()[name];  // present, even when empty
        s->stack.emplace_back(name);
    };
    parser.end_element = [](GMarkupParseContext*, const gchar*, gpointer data, GError**) {
        static_cast<State*>(data)->stack.pop_back();
    };
    parser.text = [](GMarkupParseContext*, const gchar* text, gsize len, gpointer data, GError**) {
        auto* s = static_cast<State*>(data);
        // Keeps just the text directly inside a field, so the line breaks and tabs between the
        // elements are dropped. GLib may deliver one text in several pieces and without a closing
        // NUL, hence the append with a length.
        if (s->stack.size() == 3)
            s->actions.back()[s->stack.back()].append(text, len);
    };
    const std::string xml = Slurp(p);
    GMarkupParseContext* ctx = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &state, nullptr);
    GError* error = nullptr;
    // The second call finds what the first cannot, such as elements still open at the end of the
    // text. It is skipped after an error, so the first message is kept.
    const bool ok = g_markup_parse_context_parse(ctx, xml.data(), static_cast<gssize>(xml.size()), &error) &&
                    g_markup_parse_context_end_parse(ctx, &error);
    EXPECT_TRUE(ok) << p << ": " << (error ? error->message : "");
    g_clear_error(&error);
    g_markup_parse_context_free(ctx);
    return state.actions;
}

// A missing file and a missing action both give no value, so a test can ask for an action that
// should not be there without failing. If an id occurred twice, the first action would be
// returned.
std::optional<TThunarAction> ThunarAction(const fs::path& uca, const std::string& uniqueId) {
    if (!fs::exists(uca))
        return std::nullopt;
    for (const auto& a : ReadThunarActions(uca))
        if (a.count("unique-id") && a.at("unique-id") == uniqueId)
            return a;
    return std::nullopt;
}

// A snapshot of everything below a folder: each file's content and permission bits, each link's
// target, each folder.
using TSnapshot = std::map<std::string, std::string>;

// The keys are paths relative to the root, so two snapshots of one folder can be compared
// directly. Missing, added and changed entries all make them unequal.
TSnapshot Snapshot(const fs::path& root) {
    TSnapshot snap;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // Links must be tested first, as is_regular_file follows them. A link to this test program
        // would otherwise be stored as the whole program's content. The iterator does not enter
        // linked folders either.
        if (e.is_symlink())
            snap[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            snap[rel] = std::to_string(static_cast<unsigned>(e.status().permissions())) + ":" + Slurp(e.path());
        else if (e.is_directory())
            snap[rel] = "(folder)";
    }
    return snap;
}

// Asks for a regular file with the execute bit for owner, group and others: mode 0755 passes, 0744
// does not. stat follows links, so a link is judged by its target.
bool IsExecutable(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

// Names that must reach the program untouched, as folder and file names.
const std::vector<std::string> kAwkwardNames = {
    "plain",
    "with  two spaces",
    "it's \"quoted\"",
    "$HOME $(touch pwned) `touch pwned` ${x}",
    "back\\slash\\",
    "\\\"\\\\\"",
    "100% %f %F %u %U %1 %% %N %k",
    "new\nline\ttab\rreturn",
    "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC \xE2\x98\x83",
    "-rf ~ * ? [a] ; | & < > # ( ) ! =",
    "'",
    "\"",
    " leading and trailing ",
    "&amp; <action> ]]> --> \\n \\s",
};

// File names only (the text formats' own files never hold these, the file manager passes them).
const std::vector<std::string> kFileOnlyNames = {"latin1 \xE9t\xE9 \xFF\xFE", "-d"};

struct TVerbCase {
    const char* Verb;
    const char* Label;
    const char* Direction;
    const char* Icon;
};
const TVerbCase kVerbs[] = {{"EncryptWithLockvane", "Encrypt with Lockvane", "/encrypt", "lockvane-encrypt"},
                            {"DecryptWithLockvane", "Decrypt with Lockvane", "/decrypt", "lockvane-decrypt"}};

// Each test gets its own home, data, configuration and system configuration folders.
class ShellVerbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"home", "data", "config", "xdg", "files", "bin"})
            fs::create_directories(Root() / sub);
        env.Set("HOME", (Root() / "home").string());
        env.Set("XDG_DATA_HOME", (Root() / "data").string());
        env.Set("XDG_CONFIG_HOME", (Root() / "config").string());
        env.Set("XDG_CONFIG_DIRS", (Root() / "xdg").string());
        // The system's data folders are the test's own: what is installed on the machine is not
        // what a test sees.
        fs::create_directories(Root() / "sysdata");
        env.Set("XDG_DATA_DIRS", (Root() / "sysdata").string());
        // Commands run from inside the test's folder, where anything they create is found.
        savedCwd = fs::current_path();
        fs::current_path(Root() / "home");
    }
    void TearDown() override { fs::current_path(savedCwd); }

    // Whether anything a command line smuggled in ("touch pwned") ran.
    bool AnythingInjected() const {
        // Compares the whole file name, so the awkward names that merely contain "touch pwned" do
        // not count. A started command works in a folder below Root(), so the search covers the
        // place where its file would appear.
        for (const auto& e : fs::recursive_directory_iterator(Root()))
            if (e.path().filename() == "pwned")
                return true;
        return false;
    }

    fs::path Root() const { return tmp.Path(); }
    fs::path Data() const { return Root() / "data"; }
    fs::path Dolphin(const TVerbCase& v) const {
        return Data() / "kio/servicemenus" / (std::string(v.Verb) + ".desktop");
    }
    // The script's file name is what Nautilus shows in its menu, so it is built from the label and
    // not from the verb.
    fs::path Nautilus(const TVerbCase& v) const { return Data() / "nautilus/scripts" / v.Label; }
    fs::path Nemo(const TVerbCase& v) const { return Data() / "nemo/actions" / (std::string(v.Verb) + ".nemo_action"); }
    fs::path Actions(const TVerbCase& v) const {
        return Data() / "file-manager/actions" / (std::string(v.Verb) + ".desktop");
    }
    fs::path Uca() const { return Root() / "config/Thunar/uca.xml"; }
    // The actions of all verbs share one file in Thunar, so each is found by this id.
    static std::string ThunarId(const TVerbCase& v) { return std::string("lockvane-shell-verb-") + v.Verb; }

    // A stand-in program at `path`: a link to this test program.
    std::string StandIn(const fs::path& path) {
        // Creating a link fails with an exception if the path exists, so a test needs a new path
        // for each call. Started through the link, the program receives the link's path as
        // argv[0], which is what the records are compared with.
        fs::create_directories(path.parent_path());
        fs::create_symlink(OwnExecutablePath(), path);
        return path.string();
    }

    // A selected file named `name`, in a folder of its own.
    std::string SelectedFile(const std::string& name) {
        // The running number lets one test select several files of the same name, as each gets its
        // own folder.
        const fs::path dir = Root() / "files" / std::to_string(fileCount++);
        fs::create_directories(dir);
        WriteFile((dir / name).string(), {'x'});
        return (dir / name).string();
    }

    // What each file manager would run for the verb on a selection of `files`, read back from
    // its files. Each offers the verb for files and folders, one or several, with its icon.
    std::map<std::string, Argv> ReadBack(const TVerbCase& v, const Argv& files) {
        std::map<std::string, Argv> runs;
        {
            auto kf = LoadKeyFile(Dolphin(v));
            const std::string group = std::string("Desktop Action ") + v.Verb;
            EXPECT_EQ(kf->Get("Desktop Entry", "Type"), "Service");
            EXPECT_EQ(kf->Get("Desktop Entry", "MimeType"), "all/allfiles;inode/directory;");
            EXPECT_EQ(kf->Get("Desktop Entry", "Actions"), std::string(v.Verb) + ";");
            EXPECT_EQ(kf->Get(group.c_str(), "Name"), v.Label);
            EXPECT_EQ(kf->Get(group.c_str(), "Icon"), v.Icon);
            const std::string exec = kf->Get(group.c_str(), "Exec");
            runs["dolphin"] = DesktopEntryArgv(exec, files);
            EXPECT_EQ(GlibStyleArgv(exec, 'F', files), runs["dolphin"]) << "GIO reads it differently";
        }
        {
            auto kf = LoadKeyFile(Actions(v));
            EXPECT_EQ(kf->Get("Desktop Entry", "Type"), "Action");
            EXPECT_EQ(kf->Get("Desktop Entry", "Name"), v.Label);
            EXPECT_EQ(kf->Get("Desktop Entry", "Icon"), v.Icon);
            EXPECT_EQ(kf->Get("Desktop Entry", "Profiles"), "default;");
            EXPECT_EQ(kf->Get("X-Action-Profile default", "MimeTypes"), "all/all;");
            EXPECT_EQ(kf->Get("X-Action-Profile default", "SelectionCount"), ">0");
            const std::string exec = kf->Get("X-Action-Profile default", "Exec");
            runs["file-manager-actions"] = GlibStyleArgv(exec, 'F', files);
            EXPECT_EQ(DesktopEntryArgv(exec, files), runs["file-manager-actions"]);
        }
        {
            auto kf = LoadKeyFile(Nemo(v));
            EXPECT_EQ(kf->Get("Nemo Action", "Name"), v.Label);
            EXPECT_EQ(kf->Get("Nemo Action", "Icon-Name"), v.Icon);
            EXPECT_EQ(kf->Get("Nemo Action", "Selection"), "notnone");
            EXPECT_EQ(kf->Get("Nemo Action", "Extensions"), "any;");
            runs["nemo"] = GlibStyleArgv(kf->Get("Nemo Action", "Exec"), 'F', files);
        }
        {
            const auto action = ThunarAction(Uca(), ThunarId(v));
            EXPECT_TRUE(action.has_value());
            if (action) {
                EXPECT_EQ(action->at("name"), v.Label);
                EXPECT_EQ(action->at("icon"), v.Icon);
                EXPECT_EQ(action->at("patterns"), "*");
                EXPECT_EQ(action->count("other-files"), 1u);
                EXPECT_EQ(action->count("directories"), 1u);
                runs["thunar"] = GlibStyleArgv(action->at("command"), 'F', files);
            }
        }
        return runs;
    }

    // Registers for `exe`, then checks every file manager's command for each file: read back,
    // and (when `run`) started with the stand-in.
    void ExpectEveryFileManagerStarts(const std::string& exe, const std::vector<std::string>& files, bool run) {
        for (const TVerbCase& v : kVerbs) {
            EXPECT_TRUE(IsExecutable(Dolphin(v)));
            EXPECT_TRUE(IsExecutable(Nautilus(v)));
            // The whole selection in one start.
            Argv all = {exe};
            all.insert(all.end(), files.begin(), files.end());
            all.push_back(v.Direction);
            for (const auto& [manager, argv] : ReadBack(v, files))
                EXPECT_EQ(argv, all) << manager << " with every file selected";
            for (const std::string& file : files) {
                const Argv expected = {exe, file, v.Direction};
                for (const auto& [manager, argv] : ReadBack(v, {file})) {
                    EXPECT_EQ(argv, expected) << manager;
                    if (run && argv == expected && v.Direction == kVerbs[0].Direction) {
                        EXPECT_EQ(RunRecorded(argv), std::vector<Argv>{expected}) << manager;
                    }
                }
            }
            if (run && v.Direction == kVerbs[0].Direction) {
                // KDE's launcher hands a command line it finds shell syntax in to /bin/sh.
                const std::string exec =
                    LoadKeyFile(Dolphin(v))->Get((std::string("Desktop Action ") + v.Verb).c_str(), "Exec");
                for (const std::string& file : files)
                    EXPECT_EQ(RunRecorded({"/bin/sh", "-c", ExpandFieldCodes(exec, 'F', {file})}),
                              std::vector<Argv>{Argv({exe, file, v.Direction})})
                        << "dolphin through the shell";
            }
            if (run) {
                // Nautilus passes names relative to the folder it shows, which it makes current.
                for (const std::string& file : files) {
                    const fs::path p(file);
                    EXPECT_EQ(RunRecorded({Nautilus(v).string(), p.filename().string()}, p.parent_path().string()),
                              std::vector<Argv>{Argv({exe, file, v.Direction})})
                        << "nautilus";
                }
            }
        }
    }

    // Members are destroyed in reverse order, so the environment is restored while the folder
    // object still exists.
    TempDir tmp;
    ScopedEnv env;
    fs::path savedCwd;
    int fileCount = 0;
};

// ---------------------------------------------------------------------------------------------

TEST(ShellVerbCommandLine, SplitsByTheWindowsRules) {
    // Raw strings keep the backslashes readable. Each pair holds a command line and the arguments
    // expected from it.
    const std::vector<std::pair<std::string, Argv>> cases = {
        {R"("C:\Program Files\x.exe" "%1" "/encrypt")", {R"(C:\Program Files\x.exe)", "%1", "/encrypt"}},
        {"a  b\tc", {"a", "b", "c"}},
        {"   ", {}},
        {R"("")", {""}},
        {R"(a\b\\c)", {R"(a\b\\c)"}},             // backslashes not before a quote are literal
        {R"(a\\"b c")", {R"(a\b c)"}},            // 2n backslashes + quote: n backslashes, quote opens
        {R"(a\\\"b)", {R"(a\"b)"}},               // 2n+1 backslashes + quote: n backslashes, literal quote
        {R"("a""b" c)", {R"(a"b)", "c"}},         // "" inside quotes is a quote
        {"\"new\nline\" x", {"new\nline", "x"}},  // only blanks and tabs separate
        {R"(ab"c d"e)", {"abc de"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

TEST(ShellVerbCommandLine, QuotedArgumentsComeBackWhole) {
    // Two copies stand side by side, so a quote that closes too early or too late shows up as a
    // wrong number of arguments and not just as a changed name.
    for (const std::string& name : kAwkwardNames) {
        const std::string quoted = QuoteCommandLineArgument(name);
        EXPECT_EQ(SplitCommandLine(quoted + " " + quoted), Argv({name, name})) << quoted;
    }
    // Quotes are added even where nothing needs them, and an empty argument becomes a pair of
    // quotes, as it would vanish otherwise.
    EXPECT_EQ(QuoteCommandLineArgument("/usr/bin/lockvane"), "\"/usr/bin/lockvane\"");
    EXPECT_EQ(QuoteCommandLineArgument(""), "\"\"");
}

TEST(ShellVerbCommandLine, CommandHasTheRegistryForm) {
    EXPECT_EQ(ShellVerbCommand("/usr/bin/lockvane", "/encrypt"), "\"/usr/bin/lockvane\" \"%1\" \"/encrypt\"");
    EXPECT_EQ(ShellVerbCommand("/opt/Lock vane/lockvane", "/decrypt"),
              "\"/opt/Lock vane/lockvane\" \"%1\" \"/decrypt\"");
    // The path ends in a backslash. Left single, it would turn the closing quote into a literal
    // one and swallow the arguments after it.
    EXPECT_EQ(SplitCommandLine(ShellVerbCommand("/a \"b\"\\", "/encrypt")), Argv({"/a \"b\"\\", "%1", "/encrypt"}));
}

// Every program path and every file name of the table reaches the program untouched, through
// every file manager.
class AwkwardProgramPath : public ShellVerbsTest, public ::testing::WithParamInterface<std::string> {};

// One run for each program path, with all the file names tried in each.
TEST_P(AwkwardProgramPath, EveryFileManagerStartsTheProgramWithTheFileAndDirection) {
    // The name is used for a folder and for the program, so it appears in the middle of the path
    // and at its end. This works because no name in the table contains a slash.
    const std::string exe = StandIn(Root() / "bin" / GetParam() / GetParam());
    RegisterShellVerbs(exe);
    std::vector<std::string> files;
    for (const std::string& name : kAwkwardNames)
        files.push_back(SelectedFile(name));
    for (const std::string& name : kFileOnlyNames)
        files.push_back(SelectedFile(name));
    ExpectEveryFileManagerStarts(exe, files, true);
    // Checked last, as it means something only after the commands have run.
    EXPECT_FALSE(AnythingInjected());
}

INSTANTIATE_TEST_SUITE_P(ShellVerbs, AwkwardProgramPath, ::testing::ValuesIn(kAwkwardNames),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the index stands in for the awkward text.
                             return "name" + std::to_string(info.index);
                         });

TEST_F(ShellVerbsTest, NautilusScriptStartsTheProgramOnceWithEverySelectedItem) {
    const std::string exe = StandIn(Root() / "bin/lockvane");
    RegisterShellVerbs(exe);
    const std::string a = SelectedFile("a b.txt"), b = SelectedFile("-c");
    const fs::path folder = Root() / "files/a folder";
    fs::create_directories(folder);
    // Nautilus gives names relative to the folder it shows; the program gets them whole.
    const std::string relative = fs::relative(b, Root()).string();
    const auto records = RunRecorded({Nautilus(kVerbs[0]).string(), a, relative, folder.string()}, Root().string());
    EXPECT_EQ(records, std::vector<Argv>({{exe, a, b, folder.string(), "/encrypt"}}));
}

TEST_F(ShellVerbsTest, RegisteringTwiceGivesTheSameFilesAndUnregisteringRemovesThemAll) {
    const std::string exe = StandIn(Root() / "bin/lockvane");
    const TSnapshot before = Snapshot(Root());
    RegisterShellVerbs(exe);
    const TSnapshot once = Snapshot(Root());
    for (const TVerbCase& v : kVerbs)
        for (const fs::path& p : {Dolphin(v), Nautilus(v), Nemo(v), Actions(v)})
            EXPECT_TRUE(once.count(fs::relative(p, Root()).string())) << p;
    EXPECT_TRUE(once.count("config/Thunar/uca.xml"));

    RegisterShellVerbs(exe);
    // The comparison covers content and permissions. The second run must also keep the knowledge
    // of which folders were created, or the unregistering below would leave them behind.
    EXPECT_EQ(Snapshot(Root()), once);

    // Files and the folders made for them.
    UnregisterShellVerbs();
    EXPECT_EQ(Snapshot(Root()), before);
    // With nothing left to remove, the call must succeed and change nothing.
    UnregisterShellVerbs();
    EXPECT_EQ(Snapshot(Root()), before);
}

TEST_F(ShellVerbsTest, UnregisteringKeepsEveryFileOfTheUser) {
    // The user's own actions in every folder, one of them named as a script of ours would be
    // named in another language, and a Thunar file written by Thunar itself.
    fs::create_directories(Data() / "kio/servicemenus");
    WriteFile((Data() / "kio/servicemenus/mine.desktop").string(), {'a'});
    fs::create_directories(Data() / "nautilus/scripts");
    // The script holds the marker text in the middle of a sentence. Finding that text in a file is
    // therefore not enough to treat the file as ours.
    const std::string userScript = "#!/bin/sh\n# X-Lockvane-Shell-Verb=EncryptWithLockvane is mentioned here\n";
    WriteFile((Data() / "nautilus/scripts/Chiffrer").string(),
              std::vector<uint8_t>(userScript.begin(), userScript.end()));
    fs::create_directories(Data() / "nemo/actions");
    WriteFile((Data() / "nemo/actions/mine.nemo_action").string(), {'b'});
    fs::create_directories(Data() / "file-manager/actions");
    WriteFile((Data() / "file-manager/actions/mine.desktop").string(), {'c'});
    fs::create_directories(Uca().parent_path());
    // Written to be hard to edit as plain text: a comment with an <action> in it, empty and
    // self-closing elements, and escaped characters in the command. All of it must come back
    // unchanged, as the snapshots compare the bytes.
    const std::string uca =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<actions>\n"
        "<!-- the user's note, with an <action> in it -->\n"
        "<action>\n"
        "\t<icon>utilities-terminal</icon>\n"
        "\t<name>Open Terminal Here</name>\n"
        "\t<submenu></submenu>\n"
        "\t<unique-id>1600000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator &amp;&amp; echo &lt;done&gt;</command>\n"
        "\t<description>Example for a custom action</description>\n"
        "\t<range></range>\n"
        "\t<patterns>*</patterns>\n"
        "\t<startup-notify/>\n"
        "\t<directories/>\n"
        "</action>\n"
        "</actions>\n";
    WriteFile(Uca().string(), std::vector<uint8_t>(uca.begin(), uca.end()));
    const std::string exe = StandIn(Root() / "bin/lockvane");
    const std::string file = SelectedFile("x.txt");
    const TSnapshot before = Snapshot(Root());

    RegisterShellVerbs(exe);
    const auto actions = ReadThunarActions(Uca());
    // One action of the user's and one for each verb. The assertion ends the test on a wrong
    // count, because the next lines index into the list.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].at("unique-id"), "1600000000000000-1");
    // The parser has decoded the entities, so the expected text holds plain "&&" and "<done>".
    EXPECT_EQ(actions[0].at("command"), "exo-open --working-directory %f --launch TerminalEmulator && echo <done>");
    // The last argument turns off starting the commands. Here it matters only that ours can be
    // read next to the user's.
    ExpectEveryFileManagerStarts(exe, {file}, false);

    UnregisterShellVerbs();
    const TSnapshot after = Snapshot(Root());
    // Compares entry by entry so that a failure names the file concerned. The size check below
    // then finds entries that were left over.
    for (const auto& [path, content] : before)
        EXPECT_EQ(after.count(path) ? after.at(path) : "(removed)", content) << path;
    EXPECT_EQ(after.size(), before.size());
}

// The user has no Thunar file yet, so registering has to carry over the actions of the system-wide
// one. A user file with our two alone would hide them.
TEST_F(ShellVerbsTest, ThunarStartsFromTheSystemActionsAndRemovesWhatItCreated) {
    const std::string system =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Open Terminal Here</name>\n"
        "\t<unique-id>1-1</unique-id>\n\t<command>x %f</command>\n\t<patterns>*</patterns>\n\t<directories/>\n"
        "</action>\n</actions>\n";
    fs::create_directories(Root() / "xdg/Thunar");
    WriteFile((Root() / "xdg/Thunar/uca.xml").string(), std::vector<uint8_t>(system.begin(), system.end()));
    RegisterShellVerbs(StandIn(Root() / "bin/lockvane"));
    const auto actions = ReadThunarActions(Uca());
    // One action taken from the system file, followed by the two verbs.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].at("name"), "Open Terminal Here");
    UnregisterShellVerbs();
    // What remains after removing our actions is just the copy, so the file goes and Thunar reads
    // the system's again.
    EXPECT_FALSE(FileExists(Uca().string()));
}

// The counterpart of the test before: a file that registering created holds an action of the
// user's by now, so it has to stay.
TEST_F(ShellVerbsTest, ThunarFileTheUserEditedAfterwardsStays) {
    RegisterShellVerbs(StandIn(Root() / "bin/lockvane"));
    // Thunar rewrites the file when the user adds an action of their own.
    std::string xml = Slurp(Uca());
    const std::string mine =
        "<action><name>Mine</name><unique-id>2-2</unique-id><command>y</command>"
        "<patterns>*</patterns><other-files/></action>\n";
    // Placed in front of the root's closing tag, which keeps the document well formed.
    xml.insert(xml.find("</actions>"), mine);
    WriteFile(Uca().string(), std::vector<uint8_t>(xml.begin(), xml.end()));
    UnregisterShellVerbs();
    const auto actions = ReadThunarActions(Uca());
    // Both of our actions are gone and the user's is the only one left.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].at("name"), "Mine");
}

// Many users keep their settings in a folder of their own and link to them. Writing a new file
// over the link would cut that connection.
TEST_F(ShellVerbsTest, ThunarFollowsALinkedFileInsteadOfReplacingTheLink) {
    fs::create_directories(Root() / "dotfiles");
    const std::string uca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
    WriteFile((Root() / "dotfiles/uca.xml").string(), std::vector<uint8_t>(uca.begin(), uca.end()));
    fs::create_directories(Uca().parent_path());
    fs::create_symlink(Root() / "dotfiles/uca.xml", Uca());
    RegisterShellVerbs(StandIn(Root() / "bin/lockvane"));
    EXPECT_TRUE(fs::is_symlink(Uca()));
    // Read through the target's path, which shows that the actions went into the linked file.
    EXPECT_EQ(ReadThunarActions(Root() / "dotfiles/uca.xml").size(), 2u);
    UnregisterShellVerbs();
    EXPECT_TRUE(fs::is_symlink(Uca()));
    // The target must have its original bytes again, not merely an equal set of actions.
    EXPECT_EQ(Slurp(Root() / "dotfiles/uca.xml"), uca);
}

// Puts two obstacles in the way at once and checks that they are reported together, while all the
// rest is still registered.
TEST_F(ShellVerbsTest, FilesThatAreNotOursAreNeitherReplacedNorRemoved) {
    // A malformed Thunar file and a Nemo action of the user's under our name.
    fs::create_directories(Uca().parent_path());
    // The root element is not closed, so the file cannot be parsed or extended. It has to be left
    // as it is.
    WriteFile(Uca().string(), {'<', 'a', 'c', 't', 'i', 'o', 'n', 's', '>'});
    fs::create_directories(Nemo(kVerbs[0]).parent_path());
    WriteFile(Nemo(kVerbs[0]).string(), {'m', 'i', 'n', 'e'});
    const std::string exe = StandIn(Root() / "bin/lockvane");
    try {
        RegisterShellVerbs(exe);
        ADD_FAILURE() << "no error reported";
    } catch (const Exception& e) {
        // One error has to name both files, so the first obstacle must not stop the work before
        // the second is met.
        EXPECT_NE(std::string(e.what()).find("uca.xml"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(Nemo(kVerbs[0]).string()), std::string::npos) << e.what();
    }
    // The decrypt verb was still registered everywhere else, and the other file managers too.
    EXPECT_TRUE(IsExecutable(Dolphin(kVerbs[1])));
    EXPECT_TRUE(FileExists(Nemo(kVerbs[1]).string()));
    // The contents are compared before and after unregistering, as either step might touch a file
    // that is not ours.
    EXPECT_EQ(Slurp(Uca()), "<actions>");
    EXPECT_EQ(Slurp(Nemo(kVerbs[0])), "mine");
    UnregisterShellVerbs();
    EXPECT_EQ(Slurp(Uca()), "<actions>");
    EXPECT_EQ(Slurp(Nemo(kVerbs[0])), "mine");
    // Unregistering passes over the two foreign files and still removes our own.
    EXPECT_FALSE(FileExists(Dolphin(kVerbs[0]).string()));
}

TEST_F(ShellVerbsTest, ProgramPathTheTextFormatsCannotHoldLeavesOnlyTheScript) {
    // Bytes that are not UTF-8, and a control character: only a shell script can carry them.
    for (const std::string name : {"latin1 \xE9t\xE9", "bell\x07"}) {
        const std::string exe = StandIn(Root() / "bin" / name / "lockvane");
        // The error tells of the formats that could not be written, yet the Nautilus scripts must
        // be in place afterwards, as the loop below shows.
        EXPECT_THROW(RegisterShellVerbs(exe), Exception);
        for (const TVerbCase& v : kVerbs) {
            // On the second pass these files existed, written for the plain path at the end of the
            // first. Their absence shows that older actions are removed and do not go on starting
            // a different program.
            EXPECT_FALSE(FileExists(Dolphin(v).string()));
            EXPECT_FALSE(FileExists(Nemo(v).string()));
            EXPECT_FALSE(FileExists(Actions(v).string()));
            EXPECT_FALSE(ThunarAction(Uca(), ThunarId(v)).has_value());
            const std::string file = SelectedFile("f.txt");
            // Runs the script to show that the path's unusual bytes reach the kernel unchanged.
            EXPECT_EQ(RunRecorded({Nautilus(v).string(), file}), std::vector<Argv>{Argv({exe, file, v.Direction})});
        }
        // After a plain path, a path the text formats cannot hold removes their older actions.
        RegisterShellVerbs(StandIn(Root() / "bin" / ("plain" + std::to_string(name.size())) / "lockvane"));
        // Makes sure that there really is an action for the next pass to remove.
        EXPECT_TRUE(IsExecutable(Dolphin(kVerbs[0])));
    }
    UnregisterShellVerbs();
}

// With the data variable unset and the configuration one relative, both must give way to the
// default folders below HOME.
TEST_F(ShellVerbsTest, XdgFoldersFallBackToTheHomeFolder) {
    // SetUp has already saved this variable through env, so removing it directly is still undone
    // after the test.
    unsetenv("XDG_DATA_HOME");
    env.Set("XDG_CONFIG_HOME", "relative/is/ignored");
    const std::string exe = StandIn(Root() / "bin/lockvane");
    RegisterShellVerbs(exe);
    const fs::path home = Root() / "home";
    EXPECT_TRUE(IsExecutable(home / ".local/share/kio/servicemenus/EncryptWithLockvane.desktop"));
    EXPECT_TRUE(IsExecutable(home / ".local/share/nautilus/scripts/Decrypt with Lockvane"));
    EXPECT_TRUE(FileExists((home / ".local/share/nemo/actions/EncryptWithLockvane.nemo_action").string()));
    EXPECT_TRUE(FileExists((home / ".local/share/file-manager/actions/DecryptWithLockvane.desktop").string()));
    // Seen from the current folder, a relative path would lead elsewhere, so finding the action
    // here shows that the value was ignored.
    EXPECT_TRUE(ThunarAction(home / ".config/Thunar/uca.xml", "lockvane-shell-verb-EncryptWithLockvane"));
    // The folder named by the former value of XDG_DATA_HOME must not have been used.
    EXPECT_FALSE(fs::exists(Data() / "kio"));
    UnregisterShellVerbs();
    EXPECT_TRUE(fs::is_empty(home)) << "the folders made for the actions are gone too";
}

// The lines a start-up branch prints: stdout and stderr, and its exit code.
struct TBranchRun {
    // Filled by RunBranch. The two streams are kept apart because successes and failures are
    // expected on different ones.
    int Code;
    std::vector<std::string> Out;
    std::vector<std::string> Err;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends, so a final newline adds no empty line, and an empty text gives
    // an empty list. Comparing with an empty list therefore means that nothing was printed.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Both captures are ended before returning, as gtest allows one capture for each stream at a time.
TBranchRun RunBranch(TStartUpBranch branch) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunShellVerbBranch(branch);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    return {code, SplitLines(out), SplitLines(err)};
}

TEST_F(ShellVerbsTest, StartUpBranchesSayWhatEachFileManagerGot) {
    const std::string data = Data().string(), thunar = Uca().string();
    TBranchRun r = RunBranch(TStartUpBranch::Register);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, std::vector<std::string>{});
    EXPECT_EQ(r.Out, (std::vector<std::string>{
                         "Dolphin: added 2 actions in " + data + "/kio/servicemenus",
                         "Files (Nautilus): added 2 actions in " + data + "/nautilus/scripts",
                         "Nemo: added 2 actions in " + data + "/nemo/actions",
                         "Thunar: added 2 actions in " + thunar + "; restart Thunar to see them (thunar -q)",
                         "PCManFM-Qt, PCManFM and Caja: added 2 actions in " + data + "/file-manager/actions",
                     }));
    const std::string file = SelectedFile("r.bin");
    EXPECT_EQ(ReadBack(kVerbs[1], {file})["dolphin"], Argv({OwnExecutablePath(), file, "/decrypt"}));

    r = RunBranch(TStartUpBranch::Register);
    EXPECT_EQ(r.Out.at(0), "Dolphin: updated 2 actions in " + data + "/kio/servicemenus");
    EXPECT_EQ(r.Out.size(), 5u);

    r = RunBranch(TStartUpBranch::Unregister);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(
        r.Out,
        (std::vector<std::string>{
            "Dolphin: removed 2 actions from " + data + "/kio/servicemenus" +
                ", and the empty folders made for them: " + data + "/kio/servicemenus, " + data + "/kio",
            "Files (Nautilus): removed 2 actions from " + data + "/nautilus/scripts" +
                ", and the empty folders made for them: " + data + "/nautilus/scripts, " + data + "/nautilus",
            "Nemo: removed 2 actions from " + data + "/nemo/actions" +
                ", and the empty folders made for them: " + data + "/nemo/actions, " + data + "/nemo",
            "Thunar: removed 2 actions from " + thunar +
                ", and the empty folder made for them: " + Uca().parent_path().string(),
            "PCManFM-Qt, PCManFM and Caja: removed 2 actions from " + data + "/file-manager/actions" +
                ", and the empty folders made for them: " + data + "/file-manager/actions, " + data + "/file-manager",
        }));
    EXPECT_FALSE(FileExists(Dolphin(kVerbs[1]).string()));

    r = RunBranch(TStartUpBranch::Unregister);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, (std::vector<std::string>{"Dolphin: nothing to remove", "Files (Nautilus): nothing to remove",
                                               "Nemo: nothing to remove", "Thunar: nothing to remove",
                                               "PCManFM-Qt, PCManFM and Caja: nothing to remove"}));
}

TEST_F(ShellVerbsTest, StartUpBranchReportsEachFailingFileManagerAndExitsWithOne) {
    // A data folder that cannot hold folders: every file manager reading it fails, Thunar does not.
    WriteFile((Root() / "not-a-folder").string(), {'x'});
    env.Set("XDG_DATA_HOME", (Root() / "not-a-folder").string());
    const TBranchRun r = RunBranch(TStartUpBranch::Register);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, std::vector<std::string>{"Thunar: added 2 actions in " + Uca().string() +
                                              "; restart Thunar to see them (thunar -q)"});
    ASSERT_EQ(r.Err.size(), 4u);
    const std::string cause = ": cannot create " + (Root() / "not-a-folder").string();
    for (const char* name : {"Dolphin", "Files (Nautilus)", "Nemo", "PCManFM-Qt, PCManFM and Caja"}) {
        const auto line = std::find_if(r.Err.begin(), r.Err.end(), [&](const std::string& l) {
            return l.rfind("lockvane: " + std::string(name) + cause, 0) == 0;
        });
        EXPECT_NE(line, r.Err.end()) << name;
    }
}

// Only folders created for the actions go, and only when nothing else is left in them.
TEST_F(ShellVerbsTest, UnregisteringRemovesOnlyTheFoldersRegisteringCreatedWhenEmpty) {
    fs::create_directories(Data() / "kio");            // there before: stays, though empty
    fs::create_directories(Root() / "config/Thunar");  // likewise
    const std::string exe = StandIn(Root() / "bin/lockvane");
    // Taken with the two empty folders in place, so they have to be there again at the end.
    const TSnapshot before = Snapshot(Root());
    RegisterShellVerbs(exe);
    WriteFile((Data() / "nemo/actions/mine.nemo_action").string(), {'m'});  // the user's own, added later
    UnregisterShellVerbs();
    EXPECT_TRUE(fs::is_directory(Data() / "kio"));
    // The inner folder was created by registering and goes, while its parent from before stays,
    // although it is empty again.
    EXPECT_FALSE(fs::exists(Data() / "kio/servicemenus"));
    EXPECT_TRUE(fs::is_directory(Root() / "config/Thunar"));
    EXPECT_TRUE(FileExists((Data() / "nemo/actions/mine.nemo_action").string()));
    EXPECT_FALSE(fs::exists(Data() / "nautilus"));
    // Removes the user's file so that only the folders it kept alive are left over.
    fs::remove(Data() / "nemo/actions/mine.nemo_action");
    TSnapshot after = Snapshot(Root());
    // These two stayed because the user's file was in them. With both taken out of the snapshot,
    // everything else must equal the state at the start.
    after.erase("data/nemo/actions");
    after.erase("data/nemo");
    EXPECT_EQ(after, before);
}

// The files the package installs for all users are the user's own files under the same names,
// so that a user's registration takes their place rather than adding a second entry.
TEST_F(ShellVerbsTest, SystemWideVerbsAreTheUsersFilesUnderTheSameNames) {
    const fs::path system = Root() / "usr/share";
    const std::string exe = StandIn(Root() / "bin/lockvane");
    const std::vector<std::string> written = WriteSystemShellVerbs(exe, system.string());
    RegisterShellVerbs(exe);
    std::set<std::string> names;
    const std::set<std::string> shared = {
        "kio/servicemenus/EncryptWithLockvane.desktop",     "kio/servicemenus/DecryptWithLockvane.desktop",
        "nemo/actions/EncryptWithLockvane.nemo_action",     "nemo/actions/DecryptWithLockvane.nemo_action",
        "file-manager/actions/EncryptWithLockvane.desktop", "file-manager/actions/DecryptWithLockvane.desktop"};
    for (const std::string& path : written) {
        const std::string rel = fs::relative(path, system).string();
        names.insert(rel);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
            << rel;
        if (!shared.count(rel))
            continue;
        ASSERT_TRUE(FileExists((Data() / rel).string())) << rel << " has no counterpart for the user";
        EXPECT_EQ(Slurp(path), WithoutFolderRecords(Slurp(Data() / rel))) << rel;
    }
    // Beside them, for all users only: Thunar's Send To entries and the GNOME Files extension.
    std::set<std::string> expected = shared;
    expected.insert({"Thunar/sendto/lockvane-EncryptWithLockvane.desktop",
                     "Thunar/sendto/lockvane-DecryptWithLockvane.desktop", "nautilus-python/extensions/lockvane.py"});
    EXPECT_EQ(names, expected);
    // The installed program's path, read back as Dolphin reads it.
    WriteSystemShellVerbs("/usr/bin/lockvane", (Root() / "package").string());
    auto kf = LoadKeyFile(Root() / "package/kio/servicemenus/DecryptWithLockvane.desktop");
    EXPECT_EQ(DesktopEntryArgv(kf->Get("Desktop Action DecryptWithLockvane", "Exec"), {"/f"}),
              Argv({"/usr/bin/lockvane", "/f", "/decrypt"}));
    const TSnapshot installed = Snapshot(system);
    UnregisterShellVerbs();
    EXPECT_EQ(Snapshot(system), installed) << "unregistering leaves the files for all users alone";
}

// Walks through the registry keys that are accepted and refused. The second argument of OpenKey
// says whether a missing key may be created.
TEST_F(ShellVerbsTest, RegistryKeysOutsideTheVerbsAreNotMapped) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\txtfile\\shell\\open", true));
    EXPECT_FALSE(reg.OpenKey("\\*\\shell\\EncryptWithLockvane", false));  // nothing registered yet
    // The key name becomes part of file names, and a slash cannot appear in one.
    EXPECT_FALSE(reg.OpenKey("\\*\\shell\\Bad/Name", true));
    EXPECT_FALSE(reg.DeleteKey("\\*\\shell\\EncryptWithLockvane"));
    // The parent of the verbs can be opened although no verb exists yet.
    ASSERT_TRUE(reg.OpenKey("\\*\\shell", false));
    EXPECT_THROW(reg.WriteString("", "open"), ERegistryException);  // the default verb has no counterpart
    ASSERT_TRUE(reg.OpenKey("MyVerb\\command", true));              // relative to \*\shell
    // A value without a counterpart in the file managers raises an error, so the caller learns
    // that it was not stored.
    EXPECT_THROW(reg.WriteString("Extended", ""), ERegistryException);
    // With this command the verb is complete enough for its files to be written, as the script
    // checked next shows.
    reg.WriteString("", QuoteCommandLineArgument(StandIn(Root() / "bin/x")) + " \"%1\"");
    // Without a menu text the key name is shown; a later menu text renames the script.
    EXPECT_TRUE(IsExecutable(Data() / "nautilus/scripts/MyVerb"));
    ASSERT_TRUE(reg.OpenKey("\\*\\shell\\MyVerb", false));
    reg.WriteString("", "My verb");
    // The script is named after the menu text, so a new text must also remove the file with the
    // old name. Otherwise the menu would show the verb twice.
    EXPECT_FALSE(FileExists((Data() / "nautilus/scripts/MyVerb").string()));
    EXPECT_TRUE(IsExecutable(Data() / "nautilus/scripts/My verb"));

    TRegistry later;  // another run finds the verb through its files
    // A new object knows nothing of the first one's calls, so the verb must be recognised from the
    // files. The different spelling of "shell" and "command" shows that the case of these keys
    // does not matter.
    EXPECT_TRUE(later.OpenKey("\\*\\SHELL\\MyVerb\\Command", false));
    EXPECT_TRUE(later.DeleteKey("\\*\\shell\\MyVerb"));
    EXPECT_FALSE(later.OpenKey("\\*\\shell\\MyVerb", false));
    // A second deletion reports false and raises nothing.
    EXPECT_FALSE(later.DeleteKey("\\*\\shell\\MyVerb"));
}

TEST_F(ShellVerbsTest, MenuTextCannotBreakOutOfItsField) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\*\\shell\\Odd", true));
    const std::string label = "50% off\nExec=touch pwned\n[Desktop Action x]</name><command>touch pwned";
    reg.WriteString("", label);
    ASSERT_TRUE(reg.OpenKey("command", true));
    const std::string exe = StandIn(Root() / "bin/x");
    reg.WriteString("", QuoteCommandLineArgument(exe) + " \"%1\"");
    const std::string shown = "50% off Exec=touch pwned [Desktop Action x]</name><command>touch pwned";
    auto dolphin = LoadKeyFile(Data() / "kio/servicemenus/Odd.desktop");
    EXPECT_EQ(dolphin->Get("Desktop Action Odd", "Name"), shown);
    EXPECT_EQ(DesktopEntryArgv(dolphin->Get("Desktop Action Odd", "Exec"), {"/f"}), Argv({exe, "/f"}));
    auto nemo = LoadKeyFile(Data() / "nemo/actions/Odd.nemo_action");
    EXPECT_EQ(nemo->Get("Nemo Action", "Name"),
              "50%% off Exec=touch pwned [Desktop Action x]</name><command>touch pwned");
    const auto thunar = ThunarAction(Uca(), "lockvane-shell-verb-Odd");
    ASSERT_TRUE(thunar);
    EXPECT_EQ(thunar->at("name"), shown);
    EXPECT_TRUE(IsExecutable(Data() / "nautilus/scripts" /
                             "50% off Exec=touch pwned [Desktop Action x]<-name><command>touch pwned"));
    EXPECT_TRUE(reg.DeleteKey("\\*\\shell\\Odd"));
}

}  // namespace

namespace {

bool Yes() {
    return true;
}
bool No() {
    return false;
}

}  // namespace

// Where a file manager lists the actions for all users beside the user's own (Nemo), or the
// GNOME Files extension is there with its loader, registering writes no second entry: it removes
// an older copy of its own and says that the actions for all users serve.
TEST_F(ShellVerbsTest, RegisteringAddsNoSecondEntryBesideTheActionsForAllUsers) {
    const std::string exe = StandIn(Root() / "bin/lockvane");
    RegisterShellVerbs(exe);  // an older registration, from before the package
    for (const TVerbCase& v : kVerbs) {
        EXPECT_TRUE(FileExists(Nemo(v).string()));
        EXPECT_TRUE(FileExists(Nautilus(v).string()));
    }
    WriteSystemShellVerbs(exe, (Root() / "sysdata").string());
    for (bool loader : {false, true}) {
        SCOPED_TRACE(loader ? "with the Python loader" : "without the Python loader");
        SetNautilusPythonProbeForTests(loader ? Yes : No);
        const TBranchRun r = RunBranch(TStartUpBranch::Register);
        EXPECT_EQ(r.Code, 0);
        for (const TVerbCase& v : kVerbs) {
            EXPECT_FALSE(fs::exists(Nemo(v))) << "Nemo would show the verb twice";
            EXPECT_EQ(FileExists(Nautilus(v).string()), !loader) << "scripts only where the extension cannot load";
            EXPECT_TRUE(IsExecutable(Dolphin(v))) << "Dolphin takes the user's file in place of the system's";
        }
        const std::string nemo = "Nemo: the actions for all users in " + (Root() / "sysdata/nemo/actions").string() +
                                 " already show, so no copy for this user";
        EXPECT_NE(std::find(r.Out.begin(), r.Out.end(), nemo), r.Out.end()) << ::testing::PrintToString(r.Out);
        const std::string nautilus = "Files (Nautilus): the actions for all users in " +
                                     (Root() / "sysdata/nautilus-python/extensions/lockvane.py").string() +
                                     " already show, so no copy for this user";
        EXPECT_EQ(std::find(r.Out.begin(), r.Out.end(), nautilus) != r.Out.end(), loader)
            << ::testing::PrintToString(r.Out);
    }
    SetNautilusPythonProbeForTests(nullptr);
    UnregisterShellVerbs();
    EXPECT_TRUE(FileExists((Root() / "sysdata/nemo/actions/EncryptWithLockvane.nemo_action").string()));
}

// Thunar's Send To entries start the program with the whole selection, as GLib launches them.
TEST_F(ShellVerbsTest, ThunarSendToEntriesStartTheProgramWithTheSelection) {
    const fs::path system = Root() / "usr/share";
    const std::string exe = StandIn(Root() / "bin/it's a \"lock\" $vane");
    WriteSystemShellVerbs(exe, system.string());
    const Argv files = {SelectedFile("a b"), SelectedFile("100% 'c'")};
    for (const TVerbCase& v : kVerbs) {
        auto kf = LoadKeyFile(system / "Thunar/sendto" / ("lockvane-" + std::string(v.Verb) + ".desktop"));
        EXPECT_EQ(kf->Get("Desktop Entry", "Type"), "Application");
        EXPECT_EQ(kf->Get("Desktop Entry", "Name"), v.Label);
        EXPECT_EQ(kf->Get("Desktop Entry", "Icon"), v.Icon);
        Argv expected = {exe};
        expected.insert(expected.end(), files.begin(), files.end());
        expected.push_back(v.Direction);
        const std::string exec = kf->Get("Desktop Entry", "Exec");
        EXPECT_EQ(DesktopEntryArgv(exec, files), expected);
        EXPECT_EQ(GlibStyleArgv(exec, 'F', files), expected);
    }
}

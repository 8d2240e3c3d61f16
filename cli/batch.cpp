// SPDX-License-Identifier: GPL-3.0-or-later
// The many-file form of encrypt and decrypt: every FILE (and with -r every file under a FOLDER)
// runs through the same file job, in parallel on all cores, each output named as the window names
// it, beside its input or under -t DIR with the folder layout kept.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_jobs.h"
#include "cli/signals.h"
#include "job/FileJob.h"
#include "job/FileNames.h"
#include "job/OutputFile.h"
#include "job/ManyFiles.h"
#include "job/OutputName.h"
#include "platform/CpuBudget.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

struct TBatchItem {
    std::string input;
    std::string output;
    // Used for progress figures only; it stays 0 if the input's size cannot be read.
    int64_t size = 0;
};

// The file a name stands for, for comparing names: symbolic links and "." / ".." resolved as far
// as the path exists.
std::string Identity(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path).lexically_normal().string() : p.string();
}

// Reports failures one per line and keeps a progress line on a terminal, from any thread.
class TBatchReport {
public:
    TBatchReport(bool encrypt, size_t total, int64_t totalBytes)
        : fVerb(encrypt ? "Encrypting" : "Decrypting"),
          fTotal(total),
          fTotalBytes(totalBytes),
          fProgress(::isatty(STDERR_FILENO)) {}

    // Clears the progress line before printing, so the message does not land on top of it. This is
    // also where failures are counted; Done does not count them.
    void Failed(const std::string& message) {
        std::lock_guard<std::mutex> lock(fLock);
        ClearLine();
        std::fprintf(stderr, "lockvane-cli: %s\n", message.c_str());
        ++fFailed;
    }
    void Done(bool ok) {
        if (ok)
            ++fSucceeded;
        Show(true);
    }
    void Bytes(int64_t delta) {
        fBytes += delta;
        Show(false);
    }
    size_t Succeeded() const { return fSucceeded; }
    size_t FailedCount() const {
        std::lock_guard<std::mutex> lock(fLock);
        return fFailed;
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(fLock);
        ClearLine();
    }

private:
    // Called without the lock held, as it takes the lock itself. Byte updates redraw at most every
    // 100 ms, while a finished file forces a redraw. When stderr is not a terminal nothing is
    // drawn.
    void Show(bool force) {
        if (!fProgress)
            return;
        std::lock_guard<std::mutex> lock(fLock);
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - fShown < std::chrono::milliseconds(100))
            return;
        fShown = now;
        const size_t done = fSucceeded + fFailed;
        std::fprintf(stderr, "\r%s: %zu/%zu files, %s of %s   ", fVerb, done, fTotal,
                     ByteCountText(static_cast<double>(fBytes.load())).c_str(),
                     ByteCountText(static_cast<double>(fTotalBytes)).c_str());
        std::fflush(stderr);
        fLineShown = true;
    }
    // The caller must hold fLock.
    void ClearLine() {
        if (fLineShown)
            std::fputs("\r\033[K", stderr);
        fLineShown = false;
    }

    const char* fVerb;
    size_t fTotal;
    int64_t fTotalBytes;
    bool fProgress;
    // Guards fFailed, fLineShown and fShown and keeps output from several threads apart. The two
    // atomic counters are updated without it.
    mutable std::mutex fLock;
    std::atomic<size_t> fSucceeded{0};
    size_t fFailed = 0;
    std::atomic<int64_t> fBytes{0};
    bool fLineShown = false;
    std::chrono::steady_clock::time_point fShown{};
};

// Two jobs of one run must never write the same file, nor one job write a file another one
// reads: outputs are checked against each other and against every input before anything starts.
// The first job (in the order given) keeps its output; the others fail and are reported.
void RefuseCollisions(std::vector<TBatchItem>& items, TBatchReport& report, size_t& refused) {
    std::map<std::string, size_t> inputs;  // identity -> index
    for (size_t i = 0; i < items.size(); ++i)
        inputs.emplace(Identity(items[i].input), i);
    std::map<std::string, size_t> outputs;
    std::vector<TBatchItem> kept;
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string out = Identity(items[i].output);
        const auto input = inputs.find(out);
        if (input != inputs.end()) {
            report.Failed(Quoted(items[i].input) + ": its output " + Quoted(items[i].output) + " is " +
                          (input->second == i ? "the file itself" : "also an input of this run") +
                          "; it was not processed");
            ++refused;
            continue;
        }
        const auto [other, isNew] = outputs.emplace(out, i);
        if (!isNew) {
            report.Failed(Quoted(items[i].input) + ": its output " + Quoted(items[i].output) +
                          " is also the output of " + Quoted(items[other->second].input) + "; it was not processed");
            ++refused;
            continue;
        }
        kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
}

// The files to process, in the order given (a folder's files sorted by name), each with its output
// name. Operands that cannot be processed are reported and skipped.
std::vector<TBatchItem> CollectItems(const ParsedArgs& a, bool encrypt, TFileFormat format, TBatchReport& report,
                                     size_t& refused, std::vector<std::string>& skipped) {
    std::vector<std::string> problems;
    std::vector<TBatchItem> items;
    for (TManyFileItem& found : ManyFileItems(a.Positionals(), encrypt, format, a.Flag("--recursive"),
                                              a.Value("--target-directory"), problems, &skipped)) {
        TBatchItem item;
        item.input = std::move(found.Input);
        item.output = std::move(found.Output);
        items.push_back(std::move(item));
    }
    for (const std::string& problem : problems)
        report.Failed(problem);
    refused += problems.size();
    return items;
}

// Creates the folders under -t that the outputs need and returns the ones it made, in the order
// made (each after its parent); a failure shows in the job's own message.
std::vector<fs::path> MakeOutputFolders(const std::vector<TBatchItem>& items) {
    std::vector<fs::path> made;
    for (const TBatchItem& item : items) {
        // Walks up from the output's folder to the first one that exists, then creates downwards.
        // If only out exists, out/docs/a lists out/docs/a and out/docs, and they are made in
        // reverse. A folder that someone else created in the meantime is not recorded, so it is
        // not removed later.
        std::vector<fs::path> missing;  // deepest first
        std::error_code ec;
        for (fs::path f = fs::path(item.output).parent_path(); !f.empty() && !fs::exists(f, ec); f = f.parent_path())
            missing.push_back(f);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
            if (fs::create_directory(*it, ec))
                made.push_back(*it);
    }
    return made;
}

// Removes the folders made for outputs that are still empty when the jobs are over (their jobs
// failed or were stopped), children before parents; a folder holding anything stays.
void RemoveEmptyFolders(const std::vector<fs::path>& made) {
    // rmdir refuses a folder that is not empty, so its failure is expected here and ignored.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->c_str());
}

unsigned JobCount(const ParsedArgs& a) {
    if (auto j = a.Value("--jobs")) {
        char* end = nullptr;
        const long n = std::strtol(j->c_str(), &end, 10);
        if (j->empty() || *end != '\0' || n < 1 || n > TStopOnSignals::kMaxWatched)
            throw UsageError("-j needs a number of jobs from 1 to " + std::to_string(TStopOnSignals::kMaxWatched));
        return static_cast<unsigned>(n);
    }
    // As many as the processors this process may use (affinity mask and CPU quota).
    return std::clamp<unsigned>(UsableCpuCount(), 1, TStopOnSignals::kMaxWatched);
}

}  // namespace

int RunManyFileJobs(const ParsedArgs& a, const TFileJobSettings& settings) {
    if (a.Positionals().empty())
        throw UsageError(std::string(settings.encrypt ? "encrypt" : "decrypt") + " needs at least one FILE or FOLDER");
    const unsigned jobs = JobCount(a);
    if (auto target = a.Value("--target-directory")) {
        struct stat st {};
        if (::stat(target->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw UsageError("-t needs an existing folder: " + Quoted(*target));
    }

    TBatchReport report(settings.encrypt, 0, 0);
    size_t refused = 0;
    std::vector<std::string> skipped;
    std::vector<TBatchItem> candidates =
        CollectItems(a, settings.encrypt, settings.format, report, refused, skipped);
    for (const std::string& path : skipped)
        std::fprintf(stderr, "lockvane-cli: skipped %s: an unfinished output of lockvane (NAME%sXXXXXX)\n",
                     Quoted(path).c_str(), kPartialMarker);
    RefuseCollisions(candidates, report, refused);

    // Everything is checked before the passphrase is asked for; the jobs check again.
    std::vector<TBatchItem> items;
    items.reserve(candidates.size());
    int64_t totalBytes = 0;
    for (TBatchItem& item : candidates) {
        TFileJobParams check;
        check.InputFile = item.input;
        check.OutputFile = item.output;
        check.ReplaceExisting = settings.force;
        try {
            // Under -t the output's folder may not exist yet: then only the input is checked here.
            struct stat folder {};
            const std::string outFolder = fs::path(item.output).parent_path().string();
            if (::stat(outFolder.empty() ? "." : outFolder.c_str(), &folder) == 0)
                CheckFileJob(check);
            struct stat st {};
            if (::stat(item.input.c_str(), &st) == 0)
                item.size = st.st_size;
            totalBytes += item.size;
            items.push_back(std::move(item));
        } catch (const EFileJob& e) {
            report.Failed(FailureText(e));
            ++refused;
        }
    }
    const char* done = settings.encrypt ? "encrypted" : "decrypted";
    auto summary = [&](size_t succeeded, size_t failed) {
        std::fprintf(stderr, "%zu file%s %s, %zu failed\n", succeeded, succeeded == 1 ? "" : "s", done, failed);
    };
    if (items.empty()) {
        summary(0, refused);
        return 1;
    }

    // The run keeps this one until it ends; each job gets a copy of its own and drops it.
    const TSecretText passphrase = ObtainPassphrase(a, settings.encrypt, false);
    std::vector<fs::path> madeFolders;
    if (a.Value("--target-directory"))
        madeFolders = MakeOutputFolders(items);

    TBatchReport progress(settings.encrypt, items.size(), totalBytes);
    TStopOnSignals stop;
    std::atomic<size_t> next{0};
    // One Argon2 derivation serves the run: its authenticated outputs share a salt and settings.
    const auto keyCache = std::make_shared<TKeyStretchCache>();
    auto worker = [&]() {
        std::unique_ptr<TDCP_cipher> cipher(settings.cipher->Create());
        std::unique_ptr<TDCP_hash> hash(settings.hash->Create());
        TStopOnSignals::Watch(*cipher);
        struct TUnwatch {
            TDCP_cipher& c;
            ~TUnwatch() { TStopOnSignals::Unwatch(c); }
        } unwatch{*cipher};
        for (;;) {
            const size_t i = next++;
            if (i >= items.size() || TStopOnSignals::Received())
                return;
            const TBatchItem& item = items[i];
            TFileJobParams params;
            params.ModeEncrypt = settings.encrypt;
            params.InputFile = item.input;
            params.OutputFile = item.output;
            params.CodePage = settings.codepage;
            params.ReplaceExisting = settings.force;
            params.Format = settings.format;
            params.KeyStretching = settings.keyStretching;
            params.MemoryLimitKiB = settings.memoryLimitKiB;
            params.KeyCache = keyCache;
            params.RefuseNoise = !settings.encrypt && !settings.anyway;
            params.Passphrase = passphrase.Clone();
            int64_t reported = 0;
            cipher->SetOnProgressEvent([&](const void*, int32_t pct) {
                const int64_t now = item.size * pct / 100;
                progress.Bytes(now - reported);
                reported = now;
            });
            params.OnBytesDone = [&](int64_t bytes) {
                progress.Bytes(bytes - reported);
                reported = bytes;
            };
            bool ok = false;
            try {
                ok = RunFileJob(std::move(params), *cipher, *hash) == TJobOutcome::Completed;
            } catch (const EFileJob& e) {
                progress.Failed(FailureText(e, item.input));
            } catch (const std::exception& e) {
                progress.Failed(item.input + ": " + e.what());
            }
            if (ok)
                progress.Bytes(item.size - reported);
            if (ok || !TStopOnSignals::Received())
                progress.Done(ok);
        }
    };
    std::vector<std::thread> threads;
    const unsigned count = static_cast<unsigned>(std::min<size_t>(jobs, items.size()));
    for (unsigned t = 1; t < count; ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
    RemoveEmptyFolders(madeFolders);
    progress.Finish();

    const size_t succeeded = progress.Succeeded();
    const size_t failed = refused + progress.FailedCount();
    if (const int sig = TStopOnSignals::Received()) {
        std::fprintf(stderr, "lockvane-cli: stopped by %s; ", strsignal(sig));
        summary(succeeded, failed);
        return 128 + sig;
    }
    summary(succeeded, failed);
    return failed == 0 ? 0 : 1;
}

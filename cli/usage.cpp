// The help text of lockvane-cli.
#include <cstdio>

#include "cli/commands.h"

void PrintUsage(bool toStderr) {
    std::FILE* f = toStderr ? stderr : stdout;
    std::fputs(
        "Usage: lockvane-cli COMMAND [OPTIONS] ...\n"
        "Encrypts and decrypts files with a passphrase, in Lockvane's encrypted-file format.\n"
        "\n"
        "Commands:\n"
        "  encrypt [-c CIPHER] [-H HASH] [-p FILE | --passphrase-fd N] [-f] [--codepage CP] INPUT OUTPUT\n"
        "  decrypt [-c CIPHER] [-H HASH] [-p FILE | --passphrase-fd N] [-f] [--codepage CP] INPUT OUTPUT\n"
        "                               INPUT or OUTPUT '-' is standard input or output (never a terminal)\n"
        "  encrypt|decrypt [OPTIONS] [-r] [-t DIR] [-j N] FILE|FOLDER...\n"
        "                               many files at once (more than two operands, -r or -t): each\n"
        "                               output is NAME_Encrypted.ext / NAME_Decrypted.ext beside its\n"
        "                               input or under DIR; the passphrase is asked once\n"
        "  hash -H HASH [FILE...]       print \"HEXDIGEST  NAME\" per file; no FILE or \"-\" reads stdin\n"
        "  cipher -c CIPHER -k KEYHEX [--key-bits N] [--iv IVHEX] [-m cbc|cfb8|cfb|ofb|ctr] [-d] [-f] [INPUT "
        "[OUTPUT]]\n"
        "                               run one cipher component over INPUT (default stdin) into OUTPUT\n"
        "                               (default stdout); no --iv uses the encrypted zero block\n"
        "  identify [-p FILE | --passphrase-fd N] [--codepage CP] ENCRYPTED\n"
        "                               print \"CIPHER<TAB>HASH<TAB>DESCRIPTION\" for each pair whose\n"
        "                               decryption looks like real data, best first; exit 1 if none\n"
        "  list                         ciphers and hashes with their ids and sizes\n"
        "  selftest                     run every component's known-answer test\n"
        "\n"
        "Options:\n"
        "  -c, --cipher NAME            cipher (default 3DES); names ignore case, blanks and hyphens\n"
        "  -H, --hash NAME              hash (default \"Haval (256bit, 5 passes)\")\n"
        "  -p, --passphrase-file FILE   take the passphrase from the first line of FILE\n"
        "      --passphrase-fd N        take the passphrase from the first line read from descriptor N\n"
        "                               (otherwise it is read from the terminal without echo)\n"
        "  -f, --force                  replace an existing OUTPUT\n"
        "  -r, --recursive              process the files in each FOLDER and its subfolders\n"
        "  -t, --target-directory DIR   write the outputs under DIR, keeping the folder layout\n"
        "  -j, --jobs N                 run N files at a time (default: the CPUs it may use)\n"
        "      --codepage CP            code page the passphrase is hashed in (as LOCKVANE_CODEPAGE)\n"
        "  -h, --help                   show this help;  --version  show the version\n"
        "\n"
        "Examples:\n"
        "  tar c docs | lockvane-cli encrypt -p pwfile - docs.tar.enc\n"
        "  lockvane-cli decrypt -p pwfile docs.tar.enc - | tar x\n"
        "  lockvane-cli encrypt -r -t /backup photos\n"
        "  lockvane-cli identify -p pwfile old.enc\n"
        "\n"
        "Exit status: 0 success, 1 failure (of any file), 2 usage error,\n"
        "128+N stopped by signal N (130 for Ctrl-C).\n",
        f);
}

# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for lockvane-cli
_lockvane_cli() {
    local cur prev words cword
    _init_completion || return
    local commands="encrypt decrypt hash cipher identify info verify list selftest help"
    local ciphers="3DES Blowfish Cast128 DES Ice Ice2 RC2 RC4 Rijndael Serpent Tea ThinIce Twofish"
    local hashes="Haval MD4 MD5 RipeMD-128 RipeMD-160 SHA1 SHA256 SHA384 SHA512 Tiger"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
        -c | --cipher) COMPREPLY=($(compgen -W "$ciphers" -- "$cur")); return ;;
        -H | --hash) COMPREPLY=($(compgen -W "$hashes" -- "$cur")); return ;;
        -m | --mode) COMPREPLY=($(compgen -W "cbc cfb8 cfb ofb ctr" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "authenticated legacy" -- "$cur")); return ;;
        --kdf) COMPREPLY=($(compgen -W "light standard strong" -- "$cur")); return ;;
        -p | --passphrase-file | --key-file) _filedir; return ;;
        -t | --target-directory) _filedir -d; return ;;
        --passphrase-fd | -j | --jobs | -k | --key | --key-fd | --key-bits | --iv | --codepage | --memory-limit) return ;;
    esac
    local opts
    case ${words[1]} in
        encrypt) opts="-c --cipher -H --hash -p --passphrase-file --passphrase-fd -f --force --codepage
            -r --recursive -t --target-directory -j --jobs --format --kdf -h --help" ;;
        decrypt) opts="-c --cipher -H --hash -p --passphrase-file --passphrase-fd -f --force --anyway --codepage
            -r --recursive -t --target-directory -j --jobs --memory-limit -h --help" ;;
        hash) opts="-H --hash -h --help" ;;
        cipher) opts="-c --cipher --key-file --key-fd -k --key --key-bits --iv -m --mode -d --decrypt -f --force -h --help" ;;
        identify) opts="-p --passphrase-file --passphrase-fd --codepage -h --help" ;;
        info) opts="--json -h --help" ;;
        verify) opts="-p --passphrase-file --passphrase-fd --memory-limit -h --help" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        _filedir
    fi
} && complete -F _lockvane_cli lockvane-cli

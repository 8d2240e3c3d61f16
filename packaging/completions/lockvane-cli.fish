# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for lockvane-cli
set -l commands encrypt decrypt hash cipher identify info verify list selftest help
set -l ciphers 3DES Blowfish Cast128 DES Ice Ice2 RC2 RC4 Rijndael Serpent Tea ThinIce Twofish
set -l hashes Haval MD4 MD5 RipeMD-128 RipeMD-160 SHA1 SHA256 SHA384 SHA512 Tiger

complete -c lockvane-cli -f
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'Encrypt files with a passphrase'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'Decrypt files with a passphrase'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a hash -d 'Print the digest of files'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a cipher -d 'Run one cipher with a raw key'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a identify -d 'Find the cipher and hash a file decrypts with'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'Describe an encrypted file without a passphrase'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Check every tag of an authenticated file'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'List the ciphers and hashes'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -a selftest -d 'Run every known-answer test'
complete -c lockvane-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'

set -l jobs "__fish_seen_subcommand_from encrypt decrypt"
set -l passphrase "__fish_seen_subcommand_from encrypt decrypt identify verify"
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt cipher" -s c -l cipher -x -a "$ciphers" -d Cipher
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt hash" -s H -l hash -x -a "$hashes" -d Hash
complete -c lockvane-cli -n $passphrase -s p -l passphrase-file -r -F -d 'Passphrase from the first line of a file'
complete -c lockvane-cli -n $passphrase -l passphrase-fd -x -d 'Passphrase from a descriptor'
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt cipher" -s f -l force -d 'Replace existing outputs'
complete -c lockvane-cli -n "__fish_seen_subcommand_from decrypt" -l anyway -d 'Write the output even when it looks like random bytes'
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt identify" -l codepage -x -d 'Code page the passphrase is hashed in'
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt" -l format -x -a 'authenticated legacy' -d 'The format to write'
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt" -l kdf -x -a 'light standard strong' -d 'Key stretching preset'
complete -c lockvane-cli -n "__fish_seen_subcommand_from decrypt verify" -l memory-limit -x -d 'Most Argon2 memory a file may ask for, in MiB'
complete -c lockvane-cli -n "__fish_seen_subcommand_from info" -l json -d 'Print one JSON object'
complete -c lockvane-cli -n $jobs -s r -l recursive -d 'Process folders and their subfolders'
complete -c lockvane-cli -n $jobs -s t -l target-directory -x -a '(__fish_complete_directories)' -d 'Write the outputs under a folder'
complete -c lockvane-cli -n $jobs -s j -l jobs -x -d 'Files processed at a time'
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt hash cipher identify info verify" -F
complete -c lockvane-cli -n "__fish_seen_subcommand_from encrypt decrypt hash cipher identify info verify" -s h -l help -d 'Show the help'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -l key-file -r -F -d 'Key in hex from the first line of a file'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -l key-fd -x -d 'Key in hex from a descriptor'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -s k -l key -x -d 'Key in hex (visible to every user)'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -l key-bits -x -d 'Key size in bits'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -l iv -x -d 'Initialisation vector in hex'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -s m -l mode -x -a 'cbc cfb8 cfb ofb ctr' -d 'Chaining mode'
complete -c lockvane-cli -n "__fish_seen_subcommand_from cipher" -s d -l decrypt -d Decrypt

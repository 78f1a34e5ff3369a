#!/bin/bash
# Signing of the files put on the update server. Every file the program
# installs or runs from there (program package, restart program, help,
# manual and language files, customer files) needs a detached Ed25519
# signature beside it: <file>.sig, the 64 signature bytes. The program
# checks it with the public key built into it (exchange/update/update_signing_key.cpp).
#
#   update_signing.sh keygen <private-key.pem>   makes a new key pair (the file
#                                                is created mode 0600) and
#                                                prints the public key
#   update_signing.sh public <private-key.pem>   prints the public key: hex and
#                                                as the C++ bytes of the key file
#   update_signing.sh sign <private-key.pem> <file>...   writes <file>.sig
#
# Keep the private key off the repository and off the update server.
set -euo pipefail

usage() {
    sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

public_hex() {
    openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
}

print_public() {
    local hex
    hex=$(public_hex "$1")
    echo "$hex"
    echo "$hex" | sed 's/../0x&, /g; s/, $//' | fold -w 96 | sed 's/ *$//'
}

[ $# -ge 2 ] || usage
command=$1
key=$2
shift 2
case "$command" in
keygen)
    [ ! -e "$key" ] || { echo "$key exists already" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    print_public "$key"
    ;;
public)
    print_public "$key"
    ;;
sign)
    [ $# -ge 1 ] || usage
    for file in "$@"; do
        openssl pkeyutl -sign -inkey "$key" -rawin -in "$file" -out "$file.sig"
        [ "$(stat -c %s "$file.sig")" -eq 64 ] || { echo "bad signature for $file" >&2; exit 1; }
        echo "signed $file"
    done
    ;;
*)
    usage
    ;;
esac

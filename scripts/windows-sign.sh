#!/usr/bin/env bash
# Signs Windows executables, DLLs and installers (PE files) in place with
# osslsigncode and a test code-signing certificate, then verifies each
# signature against the test certificate authority.
#
#   windows-sign.sh [--keys FOLDER] FILE...
#
# The test authority and the code-signing certificate (RSA 3072, code
# signing only) are made once with OpenSSL in FOLDER (default: build/sign
# in the checkout): a build folder, never committed and never part of the
# libraries' cache key. The private keys are readable by their owner only.
set -euo pipefail
cd "$(dirname "$0")/.."

keys=build/sign
if [ "${1:-}" = "--keys" ]; then
  keys="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: windows-sign.sh [--keys FOLDER] FILE..." >&2
  exit 2
fi
for f in "$@"; do
  [ -f "$f" ] || { echo "windows-sign.sh: no such file: $f" >&2; exit 1; }
done

# make_keys: the test authority and the code-signing certificate it issues.
make_keys() {
  local tmp
  mkdir -p "$keys"
  tmp=$(mktemp -d "$keys/.new.XXXXXX")
  (
    umask 077
    cd "$tmp"
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out ca.key
    openssl req -new -x509 -key ca.key -sha256 -days 3650 -out ca.pem \
      -subj "/CN=Velmora Test Code Signing CA" \
      -addext basicConstraints=critical,CA:true,pathlen:0 \
      -addext keyUsage=critical,keyCertSign,cRLSign
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out sign.key
    openssl req -new -key sign.key -sha256 -out sign.csr -subj "/CN=Velmora Test Code Signing"
    cat >sign.ext <<'EOF'
basicConstraints=critical,CA:false
keyUsage=critical,digitalSignature
extendedKeyUsage=critical,codeSigning
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
    openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 \
      -days 3650 -extfile sign.ext -out sign.pem 2>/dev/null
    rm -f sign.csr sign.ext ca.srl
    chmod 0600 ca.key sign.key
    chmod 0644 ca.pem sign.pem
  )
  # Moved in whole, so an interrupted run never leaves half a key set.
  mv "$tmp"/* "$keys/" && rmdir "$tmp"
}

[ -f "$keys/sign.pem" ] && [ -f "$keys/sign.key" ] && [ -f "$keys/ca.pem" ] || make_keys

for f in "$@"; do
  signed="$f.signed"
  rm -f "$signed"
  osslsigncode sign -certs "$keys/sign.pem" -key "$keys/sign.key" -h sha256 \
    -n "Velmora" -in "$f" -out "$signed" >/dev/null
  # An existing signature is replaced, never nested.
  mv "$signed" "$f"
  if ! out=$(osslsigncode verify -CAfile "$keys/ca.pem" -in "$f" 2>&1); then
    echo "$out" >&2
    echo "windows-sign.sh: the signature of $f does not verify" >&2
    exit 1
  fi
  echo "signed $f"
done

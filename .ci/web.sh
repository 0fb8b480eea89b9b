#!/usr/bin/env bash
# The web page: built with the web preset, bit-identical when built again
# with a packager's hardening flags in the environment, its module stripped,
# its size reported; then the browser tests (tests/web) in headless Chromium
# and Firefox ESR against hvlic and hvlic-batch of the default build.
# Node.js and npm come from Debian when the machine has none; puppeteer-core
# and axe-core (the accessibility audit, run in Chromium) come from the npm
# registry at the versions of tests/web/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if ! command -v npm >/dev/null; then
    sudo=$([ "$(id -u)" -eq 0 ] || echo sudo)
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends nodejs npm
fi

began=$SECONDS
cmake --workflow --preset web
page=$root/build/web/hvlic.html
echo "web: built in $((SECONDS - began)) s"

again=$root/build/web-again
rm -rf "$again"
CXXFLAGS="-g -O2 -fstack-protector-strong -fstack-clash-protection -fcf-protection -D_FORTIFY_SOURCE=2" \
    LDFLAGS="-Wl,-z,relro -Wl,-z,now" \
    cmake --preset web -B "$again" >/dev/null
cmake --build "$again" >/dev/null
cmp "$page" "$again/hvlic.html"
echo "web: bit-identical when built again"

/usr/bin/python3 - "$page" "$root/build/web/web/hvlic_page_module.wasm" \
    "$root/build/web/js/hvlic_module.wasm" <<'PY'
import re, sys
page = open(sys.argv[1], "rb").read()

# The modules' sections (the page's and the npm package's): custom ones
# (id 0: names, debug information, producers) must all be gone.
for name in sys.argv[2:]:
    module = open(name, "rb").read()
    at, custom = 8, []
    while at < len(module):
        section, at = module[at], at + 1
        size = shift = 0
        while True:
            byte, at = module[at], at + 1
            size |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                break
        if section == 0:
            custom.append(module[at + 1:at + 1 + module[at]].decode())
        at += size
    assert not custom, f"{name} keeps custom sections: {custom}"
module = open(sys.argv[2], "rb").read()

outside_module = re.sub(rb'<script type="application/octet-stream" id="module"[^>]*>[^<]*</script>', b"", page)
links = re.findall(rb"\b(?:https?|wss?|ftp)://", outside_module)
assert not links, f"the page names other places: {links}"
print(f"web: hvlic.html {len(page)} bytes ({len(page) / 1024:.1f} KiB), module {len(module)} bytes, "
      "stripped")
assert len(page) < 147_456, f"hvlic.html has {len(page)} bytes, 144 KiB or more"
PY

for tool in hvlic hvlic-batch; do
    [ -x "build/default/$tool" ] || cmake --workflow --preset default
done
(cd tests/web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
began=$SECONDS
/usr/bin/python3 tests/web/test_page.py "$page" build/default/hvlic build/default/hvlic-batch
echo "web: browser tests in $((SECONDS - began)) s"

# The npm package hvlic, as a user gets it: the tarball that the web preset
# packed, installed offline into a fresh folder; Node's test runner against
# hvlic and hvlic-batch, tsc (typescript and @types/node at the versions of
# tests/js/package-lock.json) on TypeScript consumers and the README's
# examples under nodenext, node16 and bundler resolution, and the package in
# headless Chromium under the page's policy.
version=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' \
          build/web/js/hvlic/package.json)
tarball=$root/build/web/hvlic-$version.tgz
cmp "$tarball" "$again/hvlic-$version.tgz"
echo "web: hvlic-$version.tgz, $(wc -c <"$tarball") bytes, bit-identical when built again"
(cd tests/js && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
consumer=$root/build/web/js-consumer
rm -rf "$consumer"
mkdir -p "$consumer"
cp tests/js/package.test.mjs tests/js/page_layer.test.mjs tests/js/fixtures.mjs \
    tests/js/readme_examples.mjs tests/js/consumer.cjs tests/js/consumer.ts tests/js/consumer_cjs.cts \
    tests/js/consumer_node.mts tests/js/tsconfig.json tests/js/tsconfig.node16.json \
    tests/js/tsconfig.bundler.json tests/verdict_words.tsv tests/text_words.tsv examples/license.txt "$consumer/"
printf '{ "private": true, "type": "module" }\n' >"$consumer/package.json"
tsc=$root/tests/js/node_modules/.bin/tsc
(cd "$consumer" &&
    npm_config_cache=$consumer/.npm npm install --offline --no-audit --no-fund --loglevel=error \
        "$tarball" &&
    cp -r "$root/tests/js/node_modules/@types" "$root/tests/js/node_modules/undici-types" node_modules/ &&
    HVLIC=$root/build/default/hvlic HVLIC_BATCH=$root/build/default/hvlic-batch \
        HVLIC_PAGE_LAYER=$root/build/web/js/hvlic_layer.js:$root/web/page_core.js \
        HVLIC_PAGE_MODULE=$root/build/web/web/hvlic_page_module.deflate.txt \
        node --expose-gc --test package.test.mjs page_layer.test.mjs &&
    node readme_examples.mjs node_modules/hvlic/README.md &&
    "$tsc" -p tsconfig.json && "$tsc" -p tsconfig.node16.json && "$tsc" -p tsconfig.bundler.json)
echo "web: the package's tests and declarations pass"
/usr/bin/python3 tests/js/test_browser.py "$consumer/node_modules/hvlic/hvlic.js" "$page" \
    build/default/hvlic build/default/hvlic-batch

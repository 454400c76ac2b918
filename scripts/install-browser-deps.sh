#!/usr/bin/env bash
# Installs the browser tests' Node.js packages (tests/browser, pinned by its
# lock file). Idempotent: when node_modules is newer than the lock file it does
# nothing and touches no network. The tests drive the system's Chromium, so no
# browser is ever downloaded.
set -euo pipefail
dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
[ -f "$dir/package-lock.json" ] || exit 0
if ! command -v npm >/dev/null 2>&1; then
  echo "install-browser-deps: npm is missing (scripts/install-deps.sh installs it as root)" >&2
  exit 1
fi
stamp="$dir/node_modules/.package-lock.json"
if [ -d "$dir/node_modules" ] && [ -f "$stamp" ] && [ ! "$dir/package-lock.json" -nt "$stamp" ]; then
  exit 0
fi
cd "$dir"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

#!/usr/bin/env bash
# Prints the folder that caches the recorded piano samples, outside the clone: SONORIX_SAMPLE_CACHE
# when set, else /var/cache/sonorix/samples, else (not writable there) the user's cache folder.
set -euo pipefail
if [ -n "${SONORIX_SAMPLE_CACHE:-}" ]; then
  echo "$SONORIX_SAMPLE_CACHE"
elif mkdir -p /var/cache/sonorix/samples 2>/dev/null && [ -w /var/cache/sonorix/samples ]; then
  echo /var/cache/sonorix/samples
else
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/sonorix/samples"
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds the SPDX licence line to the top of every source that lacks it: the same sources and the
# same rule as the test Licence.EverySourceCarriesItsSpdxLine (tests/spdx.cmake).
# Usage: scripts/add-spdx.sh
# One block, read whole before it runs: this file is one of those it changes.
{
  set -euo pipefail
  cd "$(dirname "$0")/.."
  cmake -DSOURCE_DIR="$PWD" -DFIX=ON -P tests/spdx.cmake
  exit
}

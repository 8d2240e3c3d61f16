// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that every text of the window fits where it is laid out, at whatever scale it runs.
#pragma once

class TfrmMain;

void ExpectLayoutFits(TfrmMain& Form);

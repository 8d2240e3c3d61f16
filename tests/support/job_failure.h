// SPDX-License-Identifier: GPL-3.0-or-later
// How a file job that must fail failed: its cause, and its message where the test wants it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "job/FileJob.h"

inline TJobFailure FailureOf(const TFileJobParams& p, TDCP_cipher& c, TDCP_hash& h, std::string* message = nullptr) {
    try {
        RunFileJob(p.Clone(), c, h);
    } catch (const EFileJob& e) {
        if (message)
            *message = e.what();
        return e.Cause();
    }
    ADD_FAILURE() << "job did not fail";
    return TJobFailure::Other;
}

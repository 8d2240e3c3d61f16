// SPDX-License-Identifier: GPL-3.0-or-later
// The collector of failures shared by the shell verbs and the file-manager actions: every step
// runs, and the failures come out together, in order, as one error.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/shell/ActionFailures.h"

namespace {

std::string MessageOf(const TFailures& failures) {
    try {
        failures.ThrowIfAny();
    } catch (const EShellActionError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

TEST(ActionFailures, EveryStepRunsAndTheFailuresAreJoinedInOrder) {
    TFailures failures;
    int ran = 0;
    failures.Try([&] {
        ++ran;
        throw std::runtime_error("Dolphin: no room");
    });
    failures.Try([&] { ++ran; });
    failures.Try([&] {
        ++ran;
        throw EShellActionError("Thunar: not a list");
    });
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(MessageOf(failures), "Dolphin: no room; Thunar: not a list");
}

TEST(ActionFailures, AStepFailingForAKnownReasonAddsNothingButAddedFailuresAllStay) {
    TFailures tried;
    tried.Try([] { throw std::runtime_error("a; b"); });
    tried.Try([] { throw std::runtime_error("a; b"); });  // the second key of the same verb
    tried.Try([] { throw std::runtime_error("b"); });     // already part of what is kept
    EXPECT_EQ(MessageOf(tried), "a; b");

    TFailures added;
    added.Add("cannot find the home folder");
    added.Add("cannot find the home folder");  // two file managers, one reason each
    EXPECT_EQ(MessageOf(added), "cannot find the home folder; cannot find the home folder");
}

TEST(ActionFailures, NothingIsRaisedWithoutAFailure) {
    TFailures failures;
    failures.Try([] {});
    EXPECT_NO_THROW(failures.ThrowIfAny());
}

}  // namespace

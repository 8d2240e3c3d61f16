// The window tests run the real window offscreen, with message boxes, file dialogs and links
// answered by the toolkit's test seam.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/TestSeam.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    app.SetIcon(":/icons/lockvane.svg");
    UiTestSeam::Enable();
    return RUN_ALL_TESTS();
}

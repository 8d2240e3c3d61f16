// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it is drawn: a picture of it (docs/window.png comes from here), the same window
// at 150 % and 200 % scale, each run in a process of its own started with QT_SCALE_FACTOR, and
// the window in a face other than Arial's metric twins, in a process whose fontconfig offers
// only that face.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/gui/layout_checks.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/process.h"

namespace {

// Pixels of a rectangle (logical coordinates of the window) in a picture of it.
int CountPixels(const QImage& image, QRect logical, qreal scale, const std::function<bool(QColor)>& match) {
    const QRect r(std::lround(logical.x() * scale), std::lround(logical.y() * scale),
                  std::lround(logical.width() * scale), std::lround(logical.height() * scale));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (match(image.pixelColor(x, y)))
                ++n;
    return n;
}

bool Golden(QColor c) {
    return c.red() > 190 && c.green() > 110 && c.blue() < 110;
}
bool Dark(QColor c) {
    return c.lightness() < 90;
}

// What every scale must show: the whole window at the screen's density, the images drawn at
// that density, text where the labels are.
void ExpectDrawnAt(TfrmMain& form, qreal scale) {
    const QImage image = form.Widget()->grab().toImage();
    EXPECT_EQ(image.size(), QSize(std::lround(528 * scale), std::lround(530 * scale)));
    const QRect encryptIcon(form.btnEncrypt->Left() + 4, form.btnEncrypt->Top() + 4, 24, 24);
    EXPECT_GT(CountPixels(image, encryptIcon, scale, Golden), 100 * scale * scale) << "closed padlock";
    const QRect folder(form.grpInput->Left() + form.btnInputBrowse->Left(),
                       form.grpInput->Top() + form.btnInputBrowse->Top(), 24, 24);
    EXPECT_GT(CountPixels(image, folder, scale, Golden), 60 * scale * scale) << "folder";
    const QRect caption(form.grpOptions->Left() + form.lblCipher->Left(),
                        form.grpOptions->Top() + form.lblCipher->Top(), form.lblCipher->Width(),
                        form.lblCipher->Height());
    EXPECT_GT(CountPixels(image, caption, scale, Dark), 20 * scale) << "label text";

    auto* encrypt = static_cast<QPushButton*>(form.btnEncrypt->Widget());
    const QPixmap icon = encrypt->icon().pixmap(encrypt->iconSize(), scale);
    EXPECT_EQ(icon.size(), QSize(std::lround(24 * scale), std::lround(24 * scale))) << "images stay sharp";
}

TEST_F(WindowTest, PictureOfTheWindow) {
    WriteFile(dir.File("Quarterly report.pdf"), std::vector<uint8_t>(184320, 'q'));
    form->boxPassphrase->SetFocus();
    DropFiles(*form, CentreOf(*form, form->boxInputFile), {QString::fromStdString(dir.File("Quarterly report.pdf"))});
    // The picture goes into the documentation: names as a user would see them, not the test's.
    form->boxInputFile->SetText("/home/alex/Documents/Quarterly report.pdf");
    form->boxOutputFile->SetText("/home/alex/Documents/Quarterly report_NEW.pdf");
    form->boxPassphrase->SetText("correct horse battery");
    form->boxConfirmPassphrase->SetText("correct horse battery");
    Pump(50);
    ExpectDrawnAt(*form, form->Widget()->devicePixelRatioF());
    const QImage image = form->Widget()->grab().toImage();
    ASSERT_TRUE(image.save(QStringLiteral(LOCKVANE_SCREENSHOT_PATH)));
    std::cout << "picture of the window: " << LOCKVANE_SCREENSHOT_PATH << "\n";
}

// Runs inside the process the scale tests start; skipped otherwise.
TEST(ScaledWindow, LaysOutAndDrawsAtTheRequestedScale) {
    const char* expected = std::getenv("LOCKVANE_EXPECTED_SCALE");
    if (!expected)
        GTEST_SKIP() << "run by the scale tests in a process of its own";
    const qreal scale = std::atof(expected);
    UiTestSeam::Reset();
    TfrmMain form;
    form.boxPassphrase->SetText("pw");
    form.boxConfirmPassphrase->SetText("pw");
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    EXPECT_DOUBLE_EQ(form.Widget()->devicePixelRatioF(), scale);
    // The layout is the same in device-independent pixels ...
    EXPECT_EQ(form.Widget()->size(), QSize(528, 530));
    EXPECT_EQ(form.btnEncrypt->Widget()->geometry(), QRect(387, 168, 133, 32));
    EXPECT_EQ(form.Progress->Widget()->geometry(), QRect(72, 505, 369, 17));
    // ... every text still fits, and the picture has the screen's density.
    ExpectLayoutFits(form);
    ExpectDrawnAt(form, scale);
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty());
}

class Scales : public ::testing::TestWithParam<const char*> {};

TEST_P(Scales, WindowAtScale) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ProcessOptions options;
    options.env = {std::string("QT_SCALE_FACTOR=") + GetParam(), std::string("LOCKVANE_EXPECTED_SCALE=") + GetParam(),
                   "QT_QPA_PLATFORM=offscreen"};
    const ProcessResult r = RunProcess({self, "--gtest_filter=ScaledWindow.*"}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Window, Scales, ::testing::Values("1.5", "2"),
                         [](const auto& info) { return std::string(info.param) == "2" ? "x200" : "x150"; });

// Runs inside the process the fallback-font test starts; skipped otherwise.
TEST(FallbackFontWindow, EveryTextHasItsRoom) {
    const char* expected = std::getenv("LOCKVANE_EXPECTED_FAMILY");
    if (!expected)
        GTEST_SKIP() << "run by the fallback-font test in a process of its own";
    UiTestSeam::Reset();
    TfrmMain form;
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    ASSERT_EQ(QFontInfo(form.Widget()->font()).family().toStdString(), expected) << "the test's fonts are not in use";
    ExpectLayoutFits(form);
    // Only what needed room moved; the rest stays where the window was designed.
    EXPECT_GE(form.dblInputFileSize->Left(), 64);
    EXPECT_GE(form.dblKeySize->Left(), 116);
    EXPECT_EQ(form.btnEncrypt->Widget()->geometry(), QRect(387, 168, 133, 32));
    EXPECT_EQ(form.grpOptions->Widget()->geometry(), QRect(8, 160, 297, 241));
    EXPECT_EQ(form.lblKeySize->Left(), 8);
    const std::string picture =
        std::filesystem::path(LOCKVANE_SCREENSHOT_PATH).replace_filename("window-fallback-font.png");
    form.Widget()->grab().save(QString::fromStdString(picture));
    EXPECT_TRUE(UiTestSeam::TakeMessages().empty());
}

// A desktop without a face metric-compatible with Arial (DejaVu Sans only, as a system installed
// without recommended packages has): the window is drawn with DejaVu Sans and every text still
// has its room. Fontconfig is given a configuration that offers only the DejaVu faces.
TEST(FallbackFont, WindowWithDejaVuSansOnly) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
    ASSERT_TRUE(std::filesystem::exists(dejavu + "/DejaVuSans.ttf")) << "DejaVu Sans (fonts-dejavu-core) is needed";
    TempDir fonts;
    const std::string conf =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
        "  <dir>" +
        dejavu + "</dir>\n  <cachedir>" + fonts.File("cache") +
        "</cachedir>\n"
        "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    WriteFile(fonts.File("fonts.conf"), std::vector<uint8_t>(conf.begin(), conf.end()));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ProcessOptions options;
    options.env = {"FONTCONFIG_FILE=" + fonts.File("fonts.conf"), "LOCKVANE_EXPECTED_FAMILY=DejaVu Sans",
                   "QT_QPA_PLATFORM=offscreen"};
    const ProcessResult r = RunProcess({self, "--gtest_filter=FallbackFontWindow.*"}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

}  // namespace

// Pictures of the main window in a light and a dark palette, empty and with
// a loaded list, for a person to look at. Runs only when asked.
#include "Common/WindowController/MainWndController.h"
#include "Platform/AlertPanel.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "support/AlertAnswers.h"
#include "support/TestWait.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Starts from the style's standard palette, so any role not set here keeps the style's value. It
// then sets the backgrounds, text, buttons and highlight, and gives the disabled state of the
// three text roles a dimmer grey so that greyed-out controls still look different from enabled
// ones in the dark pictures.
QPalette darkPalette()
{
    QPalette pal = QApplication::style()->standardPalette();
    pal.setColor(QPalette::Window, QColor(45, 45, 48));
    pal.setColor(QPalette::WindowText, QColor(225, 225, 225));
    pal.setColor(QPalette::Base, QColor(30, 30, 32));
    pal.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    pal.setColor(QPalette::Text, QColor(225, 225, 225));
    pal.setColor(QPalette::Button, QColor(55, 55, 58));
    pal.setColor(QPalette::ButtonText, QColor(225, 225, 225));
    pal.setColor(QPalette::Highlight, QColor(64, 120, 200));
    pal.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        pal.setColor(QPalette::Disabled, role, QColor(115, 115, 115));
    return pal;
}

}  // namespace

TEST(MainWindowShots, GrabWhenAsked)
{
    // The test does nothing unless this environment variable names a folder. An unset or empty
    // variable skips it, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("TRELVIO_MAINWINDOW_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TRELVIO_MAINWINDOW_SHOTS to a folder to get the pictures";
    FFMpegInit();
    const TestSupport::AlertAnswers answers;
    // setPalette changes the palette for the whole application, so the old palette is kept here
    // and put back after both passes.
    const QPalette saved = QApplication::palette();
    // The light pass runs first, then the dark one. Each pass builds a new window after its
    // palette is set, so each window starts out with that palette.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        MainWndController window;
        window.show();
        TestSupport::pumpEvents(200);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("mainwindow-empty") + suffix)));
        window.loadMediasWithPaths({TestMedia::videoWithAudio(), TestMedia::audioOnly(), TestMedia::anamorphic()});
        QElapsedTimer timer;
        timer.start();
        // Loading is asynchronous. Events are pumped in 50 ms steps until isLoading clears or 60
        // seconds pass, and the count check below fails the test if the three files did not all
        // arrive.
        while (window.isLoading() && timer.elapsed() < 60000)
            TestSupport::pumpEvents(50);
        ASSERT_EQ(window.mediasCount(), 3);
        // The first item gets a one-second trim and a 160 by 120 crop. noteMediasChanged is told
        // about it so that its row is redrawn with these values before the second picture is
        // taken.
        window.aryMedias()[0]->dTrimLength = 1.0;
        window.aryMedias()[0]->rcCroped = QRectF(0, 0, 160, 120);
        window.noteMediasChanged({window.aryMedias()[0]});
        TestSupport::pumpEvents(200);
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("mainwindow-list") + suffix)));
    }
    QApplication::setPalette(saved);
}

#pragma once

#include "test_ui.h"

// What the shell's tests set up once (see test_ui.h); their pictures go to screenshots/shell.
namespace ShellFixture {

inline void setUp()
{
    TestUi::setUp();
}

inline QString screenshotDir()
{
    return TestUi::screenshotDir(QStringLiteral("shell"));
}

inline bool saveShot(QWidget *widget, const QString &name)
{
    return TestUi::saveShot(widget, QStringLiteral("shell"), name);
}

} // namespace ShellFixture

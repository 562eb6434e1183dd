/*
 * Hands the sign-in tests' one-time setup and picture saving to the shared TestUi helpers, filing
 * every picture under "auth".
 */
#include "ui_setup.h"

#include "test_ui.h"

namespace AuthUiSetup {

void setUp()
{
    TestUi::setUp();
}

QString screenshotDir()
{
    return TestUi::screenshotDir(QStringLiteral("auth"));
}

bool saveShot(QWidget *widget, const QString &name)
{
    return TestUi::saveShot(widget, QStringLiteral("auth"), name);
}

} // namespace AuthUiSetup

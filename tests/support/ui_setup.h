#pragma once

// What the sign-in tests set up once: the bundled fonts (as the program's font loader would), the
// source tree's assets and the light theme; and where the rendered pictures go. Kept apart from
// the theme's header, which the tests that hold a session cannot include beside it.

#include <QString>

class QWidget;

namespace AuthUiSetup {
void setUp();
QString screenshotDir();
bool saveShot(QWidget *widget, const QString &name);
// The columns "locale", "theme" and "size" of a gallery of the sign-in pages, and a row for each
// language, theme and window size: "ar-dark-narrow".
void addPageRows();
} // namespace AuthUiSetup

#pragma once

#include "test_ui.h"

// What every widget test sets up once (see test_ui.h).
namespace UiFixture {

inline void setUp()
{
    TestUi::setUp();
}

// As the program sets its language: Qt's default locale and the layout direction.
inline void setLanguage(bool arabic)
{
    TestUi::setLanguage(arabic);
}

} // namespace UiFixture

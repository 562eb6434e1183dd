#pragma once

#include "test_ui.h"

// What every widget test sets up once (see test_ui.h).
namespace UiFixture {

inline void setUp()
{
    TestUi::setUp();
}

inline void setLanguage(bool arabic)
{
    TestUi::setLanguage(arabic);
}

} // namespace UiFixture

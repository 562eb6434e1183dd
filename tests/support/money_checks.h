#pragma once

#include "core/models/money.h"

#include <QByteArray>
#include <QStringView>

// QTest writes a Money in a failed comparison as its decimal text.
inline char *toString(const Money &amount)
{
    return qstrdup(amount.text(Money::Style::Unformatted).toLatin1().constData());
}

// An amount from its decimal text, for tables and fixtures: amount(u"150.5").
inline Money amount(QStringView text)
{
    return Money::parse(text).value();
}

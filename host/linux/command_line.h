#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// One argument from its bytes: the text when they are valid UTF-8, otherwise empty (an argument
// that cannot be read is passed on as an empty text; the others are unaffected).
QString utf8Argument(QByteArrayView bytes);

// The arguments after the program name, in order. Read before the application object is made,
// since Qt takes its own options out of argv.
QStringList readCommandLineArguments(int argc, const char *const *argv);

/*
 * Turns argv into a QStringList, skipping argv[0] and decoding each argument as strict UTF-8.
 * Invalid and null arguments become empty strings, so positions are kept.
 */
#include "command_line.h"

#include <QStringDecoder>

QString utf8Argument(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QStringList readCommandLineArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    if (!argv)
        return arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i] ? utf8Argument(QByteArrayView(argv[i])) : QString());
    return arguments;
}

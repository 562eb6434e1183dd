#pragma once

#include <QByteArray>

// Whether a JSON text is valid Unicode throughout: valid UTF-8, and every \u escape of a
// surrogate part of a whole pair. A lone surrogate would otherwise be fused with whatever
// follows it when the text is parsed.
bool isValidUnicodeJson(const QByteArray &json);

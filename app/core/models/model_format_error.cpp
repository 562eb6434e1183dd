/*
 * Keeps the developer detail and its UTF-8 copy for what(); message() ignores the detail and
 * returns fixed text.
 */
#include "core/models/model_format_error.h"

using namespace Qt::StringLiterals;

ModelFormatError::ModelFormatError(QString detail)
    : m_detail(std::move(detail))
    , m_utf8(m_detail.toUtf8())
{}

QString ModelFormatError::message() const
{
    return u"تعذر قراءة البيانات الواردة من الخادم"_s;
}

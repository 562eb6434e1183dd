#include "message_language.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

thread_local bool arabicRequest = false;

const QHash<QString, QString> &fixedTexts()
{
    static const QHash<QString, QString> texts{
        {u"These credentials do not match our records."_s, u"بيانات الدخول غير صحيحة."_s},
        {u"Unauthenticated."_s, u"انتهت الجلسة، سجّل الدخول من جديد."_s},
        {u"The requested record was not found."_s, u"السجل المطلوب غير موجود."_s},
        {u"Too many attempts. Try again later."_s, u"محاولات كثيرة. حاول مرة أخرى لاحقًا."_s},
        {u"Enter an e-mail address or a telephone number."_s,
         u"أدخل البريد الإلكتروني أو رقم الهاتف."_s},
        {u"This e-mail address is already registered."_s, u"هذا البريد الإلكتروني مسجّل من قبل."_s},
        {u"This telephone number is already registered."_s, u"رقم الهاتف هذا مسجّل من قبل."_s},
        {u"The current password is incorrect."_s, u"كلمة المرور الحالية غير صحيحة."_s},
        {u"The password confirmation does not match."_s, u"تأكيد كلمة المرور غير مطابق."_s},
        {u"The password must be at least 8 characters."_s,
         u"يجب أن تتكون كلمة المرور من 8 أحرف على الأقل."_s},
        {u"The password was changed."_s, u"تم تغيير كلمة المرور."_s},
        {u"The patient was deleted."_s, u"تم حذف المريض."_s},
        {u"The treatment was deleted."_s, u"تم حذف العلاج."_s},
        {u"The account was deleted."_s, u"تم حذف الحساب."_s},
        {u"The account has no clinic yet."_s, u"لا توجد عيادة في هذا الحساب بعد."_s},
        {u"This clinic is not one of the account's clinics."_s,
         u"هذه العيادة ليست من عيادات الحساب."_s},
        {u"Signed out."_s, u"تم تسجيل الخروج."_s},
        {u"Nothing to change was given."_s, u"لم يُرسل شيء لتعديله."_s},
        {u"If an account matches, the practice administration will help you reset the password."_s,
         u"إن وُجد الحساب فستساعدك إدارة العيادة على استعادة كلمة المرور."_s},
        {u"The request body must be a JSON object."_s, u"صيغة الطلب غير صحيحة."_s},
        {u"The request is too large."_s, u"الطلب أكبر من المسموح به."_s},
        {u"The server could not complete the request."_s, u"تعذر على الخادم إكمال الطلب."_s},
        {u"This method is not allowed here."_s, u"هذا الطلب غير مسموح هنا."_s},
        {u"The text is not valid Unicode."_s, u"النص غير صالح."_s},
    };
    return texts;
}

// Worded around a field name or a number: the English pattern and its Arabic form, with the same
// captured parts in order.
const QList<std::pair<QRegularExpression, QString>> &patterns()
{
    static const QList<std::pair<QRegularExpression, QString>> list{
        {QRegularExpression(u"^The (.+) field is required\\.$"_s), u"الحقل %1 مطلوب."_s},
        {QRegularExpression(u"^The (.+) must be a valid e-mail address\\.$"_s),
         u"الحقل %1 يجب أن يكون بريدًا إلكترونيًا صالحًا."_s},
        {QRegularExpression(u"^The (.+) must be a number\\.$"_s), u"الحقل %1 يجب أن يكون رقمًا."_s},
        {QRegularExpression(u"^The (.+) must be greater than zero\\.$"_s),
         u"الحقل %1 يجب أن يكون أكبر من صفر."_s},
        {QRegularExpression(u"^The (.+) may not be longer than (\\d+) characters\\.$"_s),
         u"الحقل %1 لا يجوز أن يزيد على %2 حرفًا."_s},
    };
    return list;
}

} // namespace

namespace MessageLanguage {

Scope::Scope(const QByteArray &acceptLanguage)
    : m_previous(arabicRequest)
{
    const QByteArray first = acceptLanguage.split(',').value(0).split(';').value(0).trimmed();
    arabicRequest = first.toLower().startsWith("ar");
}

Scope::~Scope()
{
    arabicRequest = m_previous;
}

bool isArabic()
{
    return arabicRequest;
}

QString localized(const QString &english)
{
    if (!arabicRequest)
        return english;
    if (const auto found = fixedTexts().constFind(english); found != fixedTexts().constEnd())
        return *found;
    for (const auto &[pattern, arabic] : patterns()) {
        const QRegularExpressionMatch match = pattern.match(english);
        if (!match.hasMatch())
            continue;
        QString text = arabic;
        for (int i = 1; i <= pattern.captureCount(); ++i)
            text = text.arg(match.captured(i));
        return text;
    }
    return english;
}

} // namespace MessageLanguage

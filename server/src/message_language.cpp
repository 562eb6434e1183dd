/*
 * Picks the wording of every server message by the language of the request being answered on the
 * current thread. A thread-local flag chooses between the English and Arabic columns of a fixed
 * catalogue indexed by `Message`. A `Scope` sets that flag from the Accept-Language header and
 * puts back the earlier value when it ends, so scopes can nest. text() looks up a wording and
 * fills its %1..%9 placeholders in one pass, fieldName() turns a request key into a readable field
 * name, and list() joins values with the separator of that language. wordings() and
 * fieldWordings() hand both tables out whole.
 */
#include "message_language.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Being thread_local, requests answered at once on different threads cannot see each other's
// language. With no live Scope on a thread the flag stays false, so the text is English.
thread_local bool arabicRequest = false;

using MessageLanguage::Message;

// In the order of `Message`. The Arabic uses the program's own terms (معالجة, حساب المخبر,
// دفعة, تسديد...). A field's name never stands as the subject: it follows a noun ("حقل %1",
// "قيمة %1", "عدد أحرف %1") or a verb ("أدخل %1"), so the sentence reads right whatever the
// name's gender.
// clang-format off
constexpr MessageLanguage::Wording catalogue[] = {
    {Message::CredentialsMismatch, u"These credentials do not match our records.", u"بيانات الدخول غير صحيحة."},
    {Message::Unauthenticated, u"Unauthenticated.", u"انتهت الجلسة، سجّل الدخول من جديد."},
    {Message::NotFound, u"The requested record was not found.", u"السجل المطلوب غير موجود."},
    {Message::TooManyAttempts, u"Too many attempts. Try again later.", u"محاولات كثيرة جداً. حاول مرة أخرى لاحقاً."},
    {Message::IdentifierRequired, u"Enter an e-mail address or a telephone number.", u"أدخل البريد الإلكتروني أو رقم الهاتف."},
    {Message::EmailTaken, u"This e-mail address is already registered.", u"هذا البريد الإلكتروني مسجّل من قبل."},
    {Message::PhoneTaken, u"This telephone number is already registered.", u"رقم الهاتف هذا مسجّل من قبل."},
    {Message::CurrentPasswordWrong, u"The current password is incorrect.", u"كلمة المرور الحالية غير صحيحة."},
    {Message::PasswordConfirmationMismatch, u"The password confirmation does not match.", u"تأكيد كلمة المرور غير مطابق."},
    {Message::PasswordTooShort, u"The password must be at least 8 characters.", u"يجب ألا تقل كلمة المرور عن 8 أحرف."},
    {Message::NothingToChange, u"Nothing to change was given.", u"لم يُرسل أي تعديل."},
    {Message::ResetRequested, u"If an account matches, the practice administration will help you reset the password.", u"إن كان الحساب موجوداً فستساعدك الإدارة على إعادة تعيين كلمة المرور."},
    {Message::PasswordChanged, u"The password was changed.", u"تم تغيير كلمة المرور."},
    {Message::SignedOut, u"Signed out.", u"تم تسجيل الخروج."},
    {Message::AccountDeleted, u"The account was deleted.", u"تم حذف الحساب."},
    {Message::NoClinic, u"The account has no clinic yet.", u"لا توجد عيادة في الحساب بعد."},
    {Message::ClinicForbidden, u"This clinic is not one of the account's clinics.", u"هذه العيادة ليست من عيادات الحساب."},

    {Message::BodyNotObject, u"The request body must be a JSON object.", u"صيغة الطلب غير صحيحة."},
    {Message::RequestTooLarge, u"The request is too large.", u"الطلب أكبر من الحجم المسموح به."},
    {Message::ServerError, u"The server could not complete the request.", u"تعذّر على الخادم إكمال الطلب."},
    {Message::MethodNotAllowed, u"This method is not allowed here.", u"هذا الطلب غير مسموح به هنا."},
    {Message::InvalidUnicode, u"The text is not valid Unicode.", u"النص يحتوي على محارف غير صالحة."},

    {Message::PatientDeleted, u"The patient was deleted.", u"تم حذف المريض."},
    {Message::AppointmentDeleted, u"The appointment was deleted.", u"تم حذف الموعد."},
    {Message::TreatmentDeleted, u"The treatment was deleted.", u"تم حذف المعالجة."},
    {Message::PictureDeleted, u"The picture was deleted.", u"تم حذف الصورة."},
    {Message::LabBillDeleted, u"The lab bill was deleted.", u"تم حذف حساب المخبر."},
    {Message::ExpenseDeleted, u"The expense was deleted.", u"تم حذف المصروف."},
    {Message::MedicalRecordSaved, u"The medical record was saved.", u"تم حفظ السجل الطبي."},
    {Message::AllNotificationsRead, u"All notifications were marked read.", u"تم تعليم كل الإشعارات كمقروءة."},
    {Message::NotificationRead, u"The notification was marked read.", u"تم تعليم الإشعار كمقروء."},

    {Message::PatientMissing, u"The selected patient does not exist.", u"المريض المحدد غير موجود."},
    {Message::TreatmentTypeMissing, u"The selected treatment type does not exist.", u"نوع المعالجة المحدد غير موجود."},
    {Message::RangeReversed, u"The end of the range must not be before its start.", u"لا يجوز أن تسبق نهاية الفترة بدايتها."},
    {Message::PregnancyMonthMissing, u"Select the pregnancy month.", u"حدد شهر الحمل."},
    {Message::LifestyleMissing, u"The lifestyle entry %1 does not exist.", u"عنصر نمط الحياة رقم %1 غير موجود."},
    {Message::HealthProblemMissing, u"The health problem %1 does not exist.", u"المشكلة الصحية رقم %1 غير موجودة."},
    {Message::SupportKindShape, u"The kind must be a short word such as %1.", u"يجب أن يكون نوع الرسالة كلمة قصيرة بأحرف لاتينية صغيرة، مثل %1."},
    {Message::ToothNotFdi, u"Every tooth needs a two-digit FDI number such as 11 or 85.", u"يجب أن يكون رقم كل سن من خانتين وفق الترقيم الدولي، مثل 11 أو 85."},
    {Message::ToothTwice, u"The tooth %1 is listed twice.", u"السن %1 مذكور مرتين."},
    {Message::CanalNotText, u"A canal length must be a text or null.", u"يجب أن يكون طول القناة نصاً أو فارغاً."},
    {Message::CanalTooLong, u"A canal length may not be longer than 2000 characters.", u"لا يجوز أن يزيد نص طول القناة على 2000 حرف."},
    {Message::NotMultipart, u"Send the picture as %1.", u"أرسل الصورة بصيغة %1."},
    {Message::ImageTooLarge, u"The image may not be larger than %1 MB.", u"لا يجوز أن يزيد حجم الصورة على %1 ميغابايت."},
    {Message::ImageKind, u"The file must be a JPEG, PNG, GIF, WebP or BMP picture.", u"يجب أن يكون الملف صورة من نوع JPEG أو PNG أو GIF أو WebP أو BMP."},
    {Message::PictureUnreadable, u"The picture cannot be read, or it is larger than %1 megapixels.", u"تعذّرت قراءة الصورة، أو أن أبعادها تزيد على %1 ميغابكسل."},
    {Message::InvoiceBelowPaid, u"The invoice total cannot be less than the %1 %2 already paid.", u"لا يمكن أن يكون مبلغ الفاتورة أقل من المدفوع منها، وهو %1 %2."},
    {Message::InvoiceCurrencyLocked, u"The currency of an invoice with payments cannot change; amounts are never converted.", u"لا يمكن تغيير عملة فاتورة سُجّلت عليها دفعات، إذ لا يتم التحويل بين العملات."},
    {Message::PayInInvoiceCurrency, u"Pay in the invoice's currency, %1; amounts are never converted.", u"ادفع بعملة الفاتورة (%1)، إذ لا يتم التحويل بين العملات."},
    {Message::PaymentAboveOwed, u"The payment is more than the %1 %2 still owed on this invoice.", u"الدفعة أكبر من المتبقي على هذه الفاتورة، وهو %1 %2."},
    {Message::SettlementAboveOwed, u"The settlement is more than the %1 %2 still owed to %3.", u"مبلغ التسديد أكبر من المتبقي للمخبر «%3»، وهو %1 %2."},

    {Message::FieldRequired, u"The %1 field is required.", u"حقل %1 مطلوب."},
    {Message::FieldNotText, u"The %1 must be a text.", u"يجب أن تكون قيمة %1 نصاً."},
    {Message::FieldTooLong, u"The %1 may not be longer than %2 characters.", u"لا يجوز أن يزيد عدد أحرف %1 على %2."},
    {Message::FieldNotId, u"The %1 must be an identifier.", u"يجب أن تكون قيمة %1 معرّفاً صحيحاً."},
    {Message::FieldNotWholeInRange, u"The %1 must be a whole number from %2 to %3.", u"يجب أن تكون قيمة %1 عدداً صحيحاً من %2 إلى %3."},
    {Message::FieldNotDate, u"The %1 must be a date written yyyy-MM-dd.", u"يجب أن تكون قيمة %1 تاريخاً صحيحاً بالصيغة سنة-شهر-يوم."},
    {Message::FieldNotTime, u"The %1 must be a time written HH:mm.", u"يجب أن تكون قيمة %1 وقتاً صحيحاً بالصيغة ساعة:دقيقة."},
    {Message::FieldNotOneOf, u"The %1 must be one of: %2.", u"يجب أن تكون قيمة %1 إحدى القيم التالية: %2."},
    {Message::FieldNotEmail, u"The %1 must be a valid e-mail address.", u"صيغة %1 غير صحيحة. أدخل بريداً إلكترونياً صالحاً."},
    {Message::FieldNotPhone, u"The %1 must be an international number such as +963912345678.", u"أدخل %1 بالصيغة الدولية مع رمز الدولة، مثل +963912345678."},
    {Message::FieldNotList, u"The %1 must be a list.", u"يجب أن تكون قيمة %1 قائمة."},
    {Message::ListTooLong, u"The %1 may not hold more than %2 entries.", u"لا يجوز أن يزيد عدد عناصر %1 على %2."},
    {Message::ListEntryNotText, u"Every entry of the %1 must be a text.", u"يجب أن يكون كل عنصر من عناصر %1 نصاً."},
    {Message::ListEntryTooLong, u"An entry of the %1 may not be longer than %2 characters.", u"لا يجوز أن يزيد عدد أحرف أي عنصر من عناصر %1 على %2."},
    {Message::IdListTooLong, u"The %1 must be a list of at most %2 identifiers.", u"يجب أن تكون قيمة %1 قائمة معرّفات لا يزيد عددها على %2."},
    {Message::ListEntryNotId, u"Every entry of the %1 must be an identifier.", u"يجب أن يكون كل عنصر من عناصر %1 معرّفاً صحيحاً."},
    {Message::ObjectListTooLong, u"The %1 must be a list of at most %2 entries.", u"يجب أن تكون قيمة %1 قائمة لا يزيد عدد عناصرها على %2."},
    {Message::ListEntryNotObject, u"Every entry of the %1 must be an object.", u"يجب أن يكون كل عنصر من عناصر %1 كائناً."},
    {Message::AmountNotNumber, u"The %1 must be a number.", u"يجب أن تكون قيمة %1 رقماً."},
    {Message::AmountNegative, u"The %1 may not be negative.", u"لا يجوز أن تكون قيمة %1 سالبة."},
    {Message::AmountNotPositive, u"The %1 must be greater than zero.", u"يجب أن تكون قيمة %1 أكبر من صفر."},
    {Message::AmountTooLarge, u"The %1 is too large.", u"قيمة %1 كبيرة جداً."},
    {Message::AmountDecimals, u"The %1 may have at most four decimals.", u"لا يجوز أن تزيد المنازل العشرية في %1 على أربع."},
    {Message::TotalTooLarge, u"The %1 would take the clinic's total in %2 above %3.", u"قيمة %1 تتجاوز بمجموع العيادة بعملة %2 الحدَّ الأعلى، وهو %3."},
    {Message::NotClinicCurrency, u"The %1 must be one of the clinic's currencies: %2.", u"اختر %1 من عملات العيادة: %2."},

    {Message::HeaderTooLarge, u"The request header is too large.", u"ترويسة الطلب أكبر من الحجم المسموح به."},
    {Message::RequestTimeout, u"The request took too long to arrive.", u"استغرق وصول الطلب وقتاً طويلاً."},
    {Message::NotHttp1, u"The request line is not %1.", u"سطر الطلب لا يتبع بروتوكول %1."},
    {Message::LengthNotNumber, u"The request length is not a number.", u"طول الطلب ليس رقماً."},
    {Message::LengthTwice, u"The request declares its length more than once.", u"يذكر الطلب طوله أكثر من مرة."},
    {Message::LengthRequired, u"Send the request with its length.", u"أرسل الطلب مع تحديد طوله."},
    {Message::ServerBusy, u"The server is busy; try again.", u"الخادم مشغول، حاول مرة أخرى."},
};

// The fields a request can name, with their Arabic names as the program's forms label them.
constexpr MessageLanguage::FieldWording fields[] = {
    {u"name", u"الاسم"},
    {u"email", u"البريد الإلكتروني"},
    {u"phone", u"رقم الهاتف"},
    {u"password", u"كلمة المرور"},
    {u"password_confirmation", u"تأكيد كلمة المرور"},
    {u"current_password", u"كلمة المرور الحالية"},
    {u"date_of_birth", u"تاريخ الميلاد"},
    {u"gender", u"الجنس"},
    {u"clinic_name", u"اسم العيادة"},
    {u"theme", u"الثيم"},
    {u"language", u"اللغة"},
    {u"name_ar", u"الاسم العربي"},
    {u"name_en", u"الاسم الإنجليزي"},
    {u"search", u"نص البحث"},
    {u"sort", u"الترتيب"},
    {u"order", u"اتجاه الترتيب"},
    {u"per_page", u"عدد النتائج في الصفحة"},
    {u"address", u"العنوان"},
    {u"age", u"العمر"},
    {u"referring_doctor", u"الطبيب المحوِّل"},
    {u"patient_id", u"المريض"},
    {u"treatment_type_id", u"نوع المعالجة"},
    {u"status", u"حالة المعالجة"},
    {u"teeth", u"الأسنان"},
    {u"image", u"الصورة"},
    {u"date", u"التاريخ"},
    {u"time", u"الوقت"},
    {u"from", u"بداية الفترة"},
    {u"to", u"نهاية الفترة"},
    {u"notes", u"الملاحظات"},
    {u"total_amount", u"المبلغ الكامل"},
    {u"amount", u"المبلغ"},
    {u"currency", u"العملة"},
    {u"lab_name", u"اسم المخبر"},
    {u"type", u"نوع المصروف"},
    {u"medications", u"الأدوية"},
    {u"allergies", u"الحساسية"},
    {u"marital_status", u"الحالة الاجتماعية"},
    {u"maternity_status", u"حالة الحمل والرضاعة"},
    {u"pregnancy_month", u"شهر الحمل"},
    {u"lifestyle_ids", u"نمط الحياة"},
    {u"health_problem_ids", u"المشاكل الصحية"},
    {u"medication", u"اسم الدواء"},
    {u"kind", u"نوع الرسالة"},
    {u"subject", u"الموضوع"},
    {u"body", u"نص الرسالة"},
};
// clang-format on

static_assert(std::size(catalogue) == static_cast<std::size_t>(Message::Count),
              "every message has its wordings");

// %1..%9 replaced in one pass, so a value that itself holds "%2" (a lab's name) stays as it is.
QString filled(QStringView wording, const QStringList &values)
{
    // The extra 32 characters only guess at the room the values need; the string still grows past
    // that if they are longer.
    QString text;
    text.reserve(wording.size() + 32);
    // Characters are copied one at a time. Only a '%' followed by a single digit from 1 to 9 is a
    // placeholder, so "%0", "%%" and a trailing '%' pass through as written. "%12" is read as %1
    // followed by the literal '2'.
    for (qsizetype i = 0; i < wording.size(); ++i) {
        const QChar c = wording.at(i);
        if (c == u'%' && i + 1 < wording.size() && wording.at(i + 1) >= u'1'
            && wording.at(i + 1) <= u'9') {
            // The digit becomes a zero-based index: "%3" gives 2, which picks values.at(2).
            const qsizetype index = wording.at(i + 1).unicode() - u'1';
            // A placeholder with no matching value is left in the text as it stands. For example,
            // "%2" with only one value given comes out as "%2".
            if (index < values.size()) {
                // A value is appended and never scanned again. With {"name", "255"}, "The %1 may
                // not be longer than %2 characters." becomes "The name may not be longer than 255
                // characters."
                text += values.at(index);
                // Skips the digit that was just consumed, so it does not also get copied as an
                // ordinary character.
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

} // namespace

namespace MessageLanguage {

// The flag in force before this scope is kept, so a Scope opened inside another one gives back the
// outer request's language when it closes.
Scope::Scope(const QByteArray &acceptLanguage)
    : m_previous(arabicRequest)
{
    // Only the first language range is read, and quality values are ignored. "ar-SY;q=0.9, en"
    // splits to "ar-SY;q=0.9", then to "ar-SY". "en;q=0.1, ar" yields "en", so the reply is
    // English. An empty or missing header yields an empty range, which also means English.
    const QByteArray first = acceptLanguage.split(',').value(0).split(';').value(0).trimmed();
    // The test ignores case, so "AR", "ar" and "ar-SY" all select Arabic.
    arabicRequest = first.toLower().startsWith("ar");
}

Scope::~Scope()
{
    // Scopes on one thread must end in the reverse order of their creation, as stack objects do.
    // Otherwise the flag would go back to the wrong request's language.
    arabicRequest = m_previous;
}

bool isArabic()
{
    // The answer reflects the innermost live Scope on the calling thread only. With none, it is
    // false.
    return arabicRequest;
}

Text text(Message message, const QStringList &values)
{
    // The message's enum value is used directly as the index. This works only because the
    // catalogue lists its entries in `Message` order. The static_assert checks just the count, and
    // the Q_ASSERT checks the order, and only in builds where Q_ASSERT is enabled.
    const Wording &wording = catalogue[static_cast<std::size_t>(message)];
    Q_ASSERT(wording.message == message);
    // Only this function can build a Text, through its private constructor, so every reply text
    // passes through the catalogue. The values are filled into the same language's wording.
    return Text(filled(arabicRequest ? wording.arabic : wording.english, values));
}

QString fieldName(const QString &key)
{
    // The Arabic table is consulted only for Arabic requests. English requests, and Arabic
    // requests for keys the table lacks, both fall through to the key-based name below.
    if (arabicRequest) {
        // The hash is built once, on the first Arabic lookup, and C++ makes that static
        // initialisation safe across threads. Its views point at the constexpr literals in
        // `fields`, so they stay valid for the life of the program.
        static const QHash<QStringView, QStringView> arabic = [] {
            QHash<QStringView, QStringView> names;
            for (const FieldWording &field : fields)
                names.insert(field.key, field.arabic);
            return names;
        }();
        // The QString key is looked up through the QStringView hash without a copy. A match is
        // turned into an owned QString before it is returned.
        if (const auto found = arabic.constFind(key); found != arabic.constEnd())
            return found->toString();
    }
    // The English name is the key with underscores turned into spaces. "date_of_birth" becomes
    // "date of birth" and "patient_id" becomes "patient id". An Arabic request for a key the table
    // lacks also gets this English form.
    QString name = key;
    name.replace(u'_', u' ');
    return name;
}

QString list(const QStringList &values)
{
    // An empty list gives an empty string, and a single value comes back unchanged. The separator
    // is chosen per call, from the current thread's flag.
    return values.join(arabicRequest ? u"، "_s : u", "_s);
}

std::span<const Wording> wordings()
{
    // The span's length comes from the array itself, so a caller sees every wording in `Message`
    // order, and nothing past the end.
    return catalogue;
}

std::span<const FieldWording> fieldWordings()
{
    // The span holds the field keys in the order written in `fields`. Keys are not checked for
    // duplicates here; if one appears twice, the hash in fieldName() keeps the later entry's
    // Arabic name.
    return fields;
}

} // namespace MessageLanguage

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <exception>
#include <optional>

// The one failure type of server calls; nothing else is thrown across screens. Its text form is
// its message, which is what a flash bar or an error panel shows.
class ApiException final : public std::exception
{
public:
    explicit ApiException(QString message,
                          std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt);

    // A failure with the code "offline": no reply, or the client refused to send.
    static ApiException offline(QString message, std::optional<int> statusCode = std::nullopt);

    const QString &message() const { return m_message; }
    // The HTTP status of the reply; absent when no reply came.
    std::optional<int> statusCode() const { return m_statusCode; }
    // "offline", "http" (the reply body was not a JSON object), or the server's own code.
    const std::optional<QString> &code() const { return m_code; }

    // True for connection failures and refusals while offline: the code is "offline", or no
    // reply came and the code is anything but "http", "format", "too_large" or a client refusal.
    bool isOffline() const;
    // The client refused on its own, with the network working: an unsafe server address, a file
    // that cannot be read, a read cache that cannot be used. Shown as an error, never as offline.
    bool isClientRefusal() const;
    // A change that was sent but not answered (code "unanswered"): the server may have saved it,
    // so it must not simply be tried again.
    bool mayHaveBeenSaved() const;

    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
    QByteArray m_what;
};

// The client's own texts. They are Arabic in both interface languages.
namespace ApiText {
inline constexpr QStringView offlineCode = u"offline";
inline constexpr QStringView httpCode = u"http";
// The server cannot be reached.
inline constexpr QStringView cannotConnect = u"تعذر الاتصال بالخادم";
// A read while offline with nothing saved for it.
inline constexpr QStringView noSavedData
    = u"لا توجد بيانات محفوظة لهذا القسم. افتحه مرة وأنت متصل بالإنترنت.";
// An addition, change or deletion while offline.
inline constexpr QStringView offlineWrite = u"لا يمكن الإضافة أو التعديل بدون إنترنت";
// The server address is neither https nor on this computer, so the session may not be sent.
inline constexpr QStringView unsafeServerAddress = u"عنوان الخادم غير آمن: يلزم اتصال HTTPS";
inline constexpr QStringView unsafeServerCode = u"insecure";
// A file chosen for upload cannot be read.
inline constexpr QStringView unreadableFile = u"تعذر قراءة الملف";
inline constexpr QStringView fileCode = u"file";
// A change that left for the server but whose answer never came: it may have been saved.
inline constexpr QStringView noAnswer = u"لم يصل رد من الخادم، وربما حُفظ التغيير";
inline constexpr QStringView unansweredCode = u"unanswered";
// A reply of the wrong shape (a list where an object belongs, say).
inline constexpr QStringView unexpectedReply = u"وصل رد غير متوقع من الخادم";
inline constexpr QStringView formatCode = u"format";
// The documents folder for the read cache cannot be found or created.
inline constexpr QStringView noDocumentsFolder = u"تعذر الوصول إلى مجلد المستندات";
inline constexpr QStringView cacheCode = u"cache";
// A reply far larger than any the program reads.
inline constexpr QStringView replyTooLarge = u"رد الخادم أكبر من المسموح به";
inline constexpr QStringView tooLargeCode = u"too_large";
// The client was closing and ended the request before its answer came.
inline constexpr QStringView cancelledCode = u"cancelled";
} // namespace ApiText

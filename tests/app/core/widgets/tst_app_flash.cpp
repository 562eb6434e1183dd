/*
 * Widget tests for flash messages. They cover how a failure is classified into a FlashKind, how
 * its text is cleaned for display, and how AppFlash instances are titled, timed, replaced and
 * refused. init gives each test a freshly shown window in the default language, and cleanup
 * destroys it. showAppFlash returns the new flash or nullptr, and AppFlash::current reports the
 * one a window holds. The timing tests wait on real timers through qWait and the QTRY_ macros.
 */
#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/model_format_error.h"
#include "core/widgets/app_flash.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TestAppFlash final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }
    void init();
    void cleanup();

    void infersKind_data();
    void infersKind();
    void errorMessageDropsLeadingPrefixesOnce_data();
    void errorMessageDropsLeadingPrefixesOnce();
    void givenKindWinsOverTheKeywords();
    void wrongShapedReplyShowsTheGeneralFailure_data();
    void wrongShapedReplyShowsTheGeneralFailure();
    void titleAndCompactRules_data();
    void titleAndCompactRules();
    void lastsItsDurationThenGoes();
    void newFlashDismissesTheOneShowing();
    void closedPageShowsNothing();

private:
    // The window the flashes are shown on, recreated by init for each test.
    std::unique_ptr<QWidget> m_window;
};

void TestAppFlash::init()
{
    UiFixture::setLanguage(false);
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 480);
    m_window->show();
    // A flash is refused on a window that was never shown (see closedPageShowsNothing), so each
    // test waits until this window is actually exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAppFlash::cleanup()
{
    m_window.reset();
}

void TestAppFlash::infersKind_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<FlashKind>("kind");
    // Empty optionals stand for a reply with no HTTP status or no error code.
    const std::optional<int> none;
    const std::optional<QString> noCode;
    QTest::newRow("offline code") << u"whatever"_s << none << std::optional(u"offline"_s)
                                  << FlashKind::Offline;
    // With neither a status nor a code, no reply arrived, so the expected kind is Offline whatever
    // the text says.
    QTest::newRow("no reply at all") << u"socket closed"_s << none << noCode << FlashKind::Offline;
    // An authorization status decides the kind before any keyword in the message, although
    // "Invalid password" also reads like an input problem.
    QTest::newRow("401 even with an input word")
        << u"Invalid password"_s << std::optional(401) << noCode << FlashKind::Error;
    QTest::newRow("403") << u"Forbidden"_s << std::optional(403) << noCode << FlashKind::Error;
    // 422 maps to Warning even when the text holds none of the input keywords.
    QTest::newRow("422 without keywords")
        << u"The server says no"_s << std::optional(422) << noCode << FlashKind::Warning;
    // With a 500 the text decides: a connection phrase gives Offline, an input word gives Warning,
    // and anything else gives Error.
    QTest::newRow("500 with an Arabic connection text")
        << u"تعذر الاتصال بالخادم الآن"_s << std::optional(500) << noCode << FlashKind::Offline;
    QTest::newRow("500 with an input word")
        << u"Currency is not allowed"_s << std::optional(500) << noCode << FlashKind::Warning;
    QTest::newRow("500 plain") << u"Server exploded"_s << std::optional(500) << noCode
                               << FlashKind::Error;
    // Local failures carry a code but no status, and each is expected as an Error; the first holds
    // a connection word, so here its code outranks the keyword scan.
    QTest::newRow("unsafe server address, with a connection word")
        << ApiText::unsafeServerAddress.toString() << none
        << std::optional(ApiText::unsafeServerCode.toString()) << FlashKind::Error;
    QTest::newRow("unreadable file")
        << ApiText::unreadableFile.toString() << none << std::optional(ApiText::fileCode.toString())
        << FlashKind::Error;
    QTest::newRow("no documents folder")
        << ApiText::noDocumentsFolder.toString() << none
        << std::optional(ApiText::cacheCode.toString()) << FlashKind::Error;
    // A status with the "http" code means a reply arrived but was not JSON, so the kind is Error,
    // not Offline.
    QTest::newRow("reply that was not JSON")
        << u"Bad gateway"_s << std::optional(502) << std::optional(u"http"_s) << FlashKind::Error;
}

void TestAppFlash::infersKind()
{
    QFETCH(QString, message);
    QFETCH(std::optional<int>, status);
    QFETCH(std::optional<QString>, code);
    QFETCH(FlashKind, kind);
    const ApiException error(message, status, code);
    QCOMPARE(inferFlashKind(error), kind);
    // The same through the ways screens pass failures on.
    QCOMPARE(inferFlashKind(static_cast<const std::exception &>(error)), kind);
    QCOMPARE(inferFlashKind(std::make_exception_ptr(error)), kind);
}

void TestAppFlash::errorMessageDropsLeadingPrefixesOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The text is trimmed, and each known prefix is dropped once and only at the start; a second
    // "Error: " or one in mid-sentence stays.
    QTest::newRow("both prefixes") << u"  Exception: ApiException: Not found  "_s << u"Not found"_s;
    QTest::newRow("error prefix") << u"Error: Boom"_s << u"Boom"_s;
    QTest::newRow("each only once") << u"Error: Error: twice"_s << u"Error: twice"_s;
    QTest::newRow("not in the middle")
        << u"Saving failed. Error: disk"_s << u"Saving failed. Error: disk"_s;
}

void TestAppFlash::errorMessageDropsLeadingPrefixesOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(appErrorMessage(text), shown);
    // The same text thrown as a std::runtime_error must come out the same.
    QCOMPARE(appErrorMessage(std::runtime_error(text.toStdString())), shown);
}

void TestAppFlash::givenKindWinsOverTheKeywords()
{
    // The Arabic "contacts unavailable" text holds the connection word; the caller knows better.
    const QString contacts = S(true)(u"contactsUnavailable");
    // The keyword scan alone says Offline; the explicit kind passed below must override it.
    QCOMPARE(inferFlashKind(contacts), FlashKind::Offline);
    AppFlash *flash = showAppFlash(m_window.get(), contacts, FlashKind::Error);
    QVERIFY(flash);
    QCOMPARE(flash->kind(), FlashKind::Error);

    // Without a kind, showAppFlash infers one from the text: a "required" message is expected as a
    // Warning, and the remaining-balance message as an Error.
    QCOMPARE(showAppFlash(m_window.get(), u"This field is required"_s)->kind(), FlashKind::Warning);
    QCOMPARE(showAppFlash(m_window.get(), u"Amount is greater than the remaining balance"_s)->kind(),
             FlashKind::Error);
}

void TestAppFlash::wrongShapedReplyShowsTheGeneralFailure_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void TestAppFlash::wrongShapedReplyShowsTheGeneralFailure()
{
    QFETCH(bool, arabic);
    UiFixture::setLanguage(arabic);
    // A reply whose shape the model rejected is shown as the general failure in the current
    // language, not as its technical text.
    const ModelFormatError error(u"patients: the list is not an array"_s);
    const QString general = S(arabic)(u"genericError");
    // appErrorMessage logs the technical text as a warning. Each ignoreMessage covers one such
    // message, so one is declared before each call, and QTest fails the test if the declared
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"list is not an array"_s));
    QCOMPARE(appErrorMessage(error), general);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"list is not an array"_s));
    QCOMPARE(appErrorMessage(std::make_exception_ptr(error)), general);

    // The same failure once a page's read has turned it into its ApiException: the server was
    // reached, so it is an error, not offline.
    const ApiException read(ApiText::unexpectedReply.toString(), std::nullopt, u"format"_s);
    QCOMPARE(appErrorMessage(read), general);
    QCOMPARE(appErrorMessage(std::make_exception_ptr(read)), general);
    QVERIFY(!read.isOffline());
    QCOMPARE(inferFlashKind(read), FlashKind::Error);
}

void TestAppFlash::titleAndCompactRules_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<FlashKind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("showsTitle");
    QTest::addColumn<QString>("title");
    // At 27 UTF-16 units a success shows only its message; from 28 units it also shows the "Done"
    // title.
    QTest::newRow("success of 27 units")
        << false << FlashKind::Success << QString(27, u'x') << false << u"Done"_s;
    QTest::newRow("success of 28 units")
        << false << FlashKind::Success << QString(28, u'x') << true << u"Done"_s;
    QTest::newRow("422 warning") << false << FlashKind::Warning << u"Name is taken"_s << true
                                 << u"Check your input"_s;
    // A title that would repeat the message word for word is hidden.
    QTest::newRow("message equal to title")
        << false << FlashKind::Error << u"Something went wrong"_s << false
        << u"Something went wrong"_s;
    QTest::newRow("Arabic offline")
        << true << FlashKind::Offline << u"تعذر الاتصال بالخادم"_s << true << u"لا يوجد إنترنت"_s;
}

void TestAppFlash::titleAndCompactRules()
{
    QFETCH(bool, arabic);
    QFETCH(FlashKind, kind);
    QFETCH(QString, message);
    QFETCH(bool, showsTitle);
    QFETCH(QString, title);
    // The window keeps the other language as its locale (a computer set to it): the program's
    // language decides the title.
    m_window->setLocale(QLocale(arabic ? QLocale::English : QLocale::Arabic));
    UiFixture::setLanguage(arabic);
    AppFlash *flash = showAppFlash(m_window.get(), message, kind);
    QVERIFY(flash);
    QCOMPARE(flash->title(), title);
    QCOMPARE(flash->showsTitle(), showsTitle);
    QCOMPARE(flash->message(), message);
}

void TestAppFlash::lastsItsDurationThenGoes()
{
    AppFlash *warning = showAppFlash(m_window.get(), u"Required"_s, FlashKind::Warning);
    // A warning lasts 3800 ms and a success 2400 ms.
    QCOMPARE(warning->durationMs(), 3800);
    QPointer<AppFlash> success = showAppSuccess(m_window.get(), u"Saved"_s);
    QCOMPARE(success->durationMs(), 2400);
    QSignalSpy gone(success.data(), &AppFlash::gone);
    QTRY_VERIFY(success && success->isVisible());
    // 1800 ms in, the success must still be fully shown and not yet leaving. The spy then allows
    // 2000 ms more, which brackets the 2400 ms duration and the flash's exit.
    QTest::qWait(1800);
    QVERIFY(success && success->isVisible() && !success->isDismissing());
    QVERIFY(gone.wait(2000));
    // The QPointer turns null once the flash is deleted after its gone signal, and the window then
    // reports no current flash.
    QTRY_VERIFY(success.isNull());
    QCOMPARE(AppFlash::current(m_window.get()), nullptr);
}

void TestAppFlash::newFlashDismissesTheOneShowing()
{
    QPointer<AppFlash> first = showAppFlash(m_window.get(), u"First"_s, FlashKind::Info);
    QTRY_VERIFY(first->isVisible());
    QPointer<AppFlash> second = showAppFlash(m_window.get(), u"Second"_s, FlashKind::Info);
    // A new flash starts the old one's exit at once and becomes the current one before it is
    // visible.
    QVERIFY(first->isDismissing());
    QCOMPARE(AppFlash::current(m_window.get()), second.data());
    // The second appears once the first has left; there is never a queue.
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(second->isVisible());
    // Two flashes in quick succession: the third is still waiting for the second to leave when the
    // fourth replaces it.
    QPointer<AppFlash> third = showAppFlash(m_window.get(), u"Third"_s, FlashKind::Info);
    QPointer<AppFlash> fourth = showAppFlash(m_window.get(), u"Fourth"_s, FlashKind::Info);
    QTRY_VERIFY(third.isNull()); // never shown: replaced while it waited
    QTRY_VERIFY(fourth && fourth->isVisible());
    // Only the fourth flash remains as a child of the window.
    QCOMPARE(m_window->findChildren<AppFlash *>().size(), 1);
}

void TestAppFlash::closedPageShowsNothing()
{
    auto *page = new QWidget(m_window.get());
    page->show();
    // A shown page accepts a flash.
    QVERIFY(showAppFlash(page, u"Shown"_s));
    // As the router leaves a page it has popped: hidden, disabled, deleted later.
    page->hide();
    page->setEnabled(false);
    // Once hidden and disabled, the page refuses a flash, and so do a null parent and a window
    // that was never shown.
    QCOMPARE(showAppFlash(page, u"Late"_s), nullptr);
    page->deleteLater();
    QCOMPARE(showAppFlash(nullptr, u"Nobody"_s), nullptr);
    QWidget hiddenWindow;
    QCOMPARE(showAppFlash(&hiddenWindow, u"Not shown"_s), nullptr);
}

QTEST_MAIN(TestAppFlash)
#include "tst_app_flash.moc"

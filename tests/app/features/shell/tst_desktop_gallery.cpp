/*
 * For each language and theme row, sets the theme and the application direction. It then builds
 * throwaway windows holding the split sign-in frame, the plain sign-in frame, and the page toolbar
 * at two widths. Each window is shown until exposed and saved under a name made from its kind and
 * the row's data tag. Every window lives in its own scope, so it is destroyed before the next one
 * is built. The theme and the direction are global and stay as the last row left them.
 */
#include "shell_fixture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/page_toolbar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for a sign-in form: a heading, two fields and a button.
QWidget *sampleForm(bool arabic)
{
    // A new form is built on each call, because each frame below gets a separate one.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setSpacing(14);
    // Text follows the language, so the right-to-left shots show Arabic labels and placeholders.
    auto *title = new QLabel(arabic ? u"تسجيل الدخول"_s : u"Sign in"_s);
    title->setFont(AppFont::cairo(24, 800));
    column->addWidget(title);
    auto *email = new QLineEdit;
    email->setPlaceholderText(arabic ? u"البريد الإلكتروني"_s : u"E-mail"_s);
    column->addWidget(email);
    auto *password = new QLineEdit;
    password->setPlaceholderText(arabic ? u"كلمة المرور"_s : u"Password"_s);
    column->addWidget(password);
    return form;
}

} // namespace

// Renders the sign-in frames and the page toolbar in both languages and themes to PNG files under
// the build tree (screenshots/shell), to be looked at.
class TestDesktopGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellFixture::setUp(); }

    void render_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("dark");
        QTest::newRow("ar-light") << true << false;
        QTest::newRow("en-light") << false << false;
        QTest::newRow("ar-dark") << true << true;
        QTest::newRow("en-dark") << false << true;
    }
    void render()
    {
        QFETCH(bool, arabic);
        QFETCH(bool, dark);
        AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
        // The data tag, for example "ar-dark", becomes the file name suffix.
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        const Qt::LayoutDirection direction = arabic ? Qt::RightToLeft : Qt::LeftToRight;
        // The direction is set on the application and again on each window, so the shots are
        // mirrored for Arabic.
        QGuiApplication::setLayoutDirection(direction);

        {
            QWidget window;
            window.setLayoutDirection(direction);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new DesktopAuthSplit(sampleForm(arabic), 440, true));
            window.resize(1280, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(ShellFixture::saveShot(&window, u"auth_split-"_s + suffix));
        }
        {
            QWidget window;
            window.setLayoutDirection(direction);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new DesktopAuthFrame(sampleForm(arabic)));
            window.resize(1280, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(ShellFixture::saveShot(&window, u"auth_frame-"_s + suffix));
        }
        // Widths 1200 and 600 give one wide and one narrow shot. The file name splits them at 960,
        // the shell's narrow limit.
        for (const int width : {1200, 600}) {
            QWidget window;
            window.setLayoutDirection(direction);
            window.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&window);
            PageToolbar::Parts parts;
            parts.addLabel = arabic ? u"إضافة مريض"_s : u"Add patient"_s;
            // An empty handler is enough for the add button to be drawn.
            parts.onAdd = [] {};
            auto *search = new QLineEdit;
            search->setPlaceholderText(arabic ? u"بحث"_s : u"Search"_s);
            parts.search = search;
            const QStringList statuses = arabic ? QStringList{u"الكل"_s, u"مكتمل"_s}
                                                : QStringList{u"All"_s, u"Completed"_s};
            // Two dropdowns share the status list and show each value unchanged. One starts at the
            // first status and the other at the second, so both show different text.
            parts.filters = {
                PageFilterDropdown::create<QString>(
                    statuses[0], statuses, [](const QString &v) { return v; }, {}, {}, u"Status"_s),
                PageFilterDropdown::create<QString>(
                    statuses[1], statuses, [](const QString &v) { return v; }, {}, {}, u"Sort"_s)};
            layout->addWidget(new PageToolbar(std::move(parts)));
            layout->addStretch(1);
            // 260 tall is enough for the toolbar, with the stretch below it taking the rest of the
            // window.
            window.resize(width, 260);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(
                ShellFixture::saveShot(&window,
                                       u"toolbar-%1-"_s.arg(width > 960 ? u"wide"_s : u"narrow"_s)
                                           + suffix));
        }
    }
};

QTEST_MAIN(TestDesktopGallery)
#include "tst_desktop_gallery.moc"

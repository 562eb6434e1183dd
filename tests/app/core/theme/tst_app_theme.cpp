/*
 * Checks that the light and dark themes repaint widgets that already exist, that AppColors tracks
 * the theme in force, and that app fields have the expected heights, error borders and text
 * direction. Each widget test builds a small window, shows it, waits until it is exposed, then
 * reads sizes or samples pixels from a grabbed image. Pixel checks use a per-channel tolerance and
 * never demand an exact match. cleanup puts the Light theme back after every test, so a switch to
 * Dark cannot leak into later tests.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_field.h"
#include "core/widgets/soft_card.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class TestAppTheme final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }
    // Runs after every test function and every data row. switchRecoloursExistingWidgetsInPlace
    // first expects light colours, so it depends on this reset.
    void cleanup() { AppTheme::apply(ThemeMode::Light); }

    void switchRecoloursExistingWidgetsInPlace();
    void appColorsFollowTheThemeInForce();
    void singleLineFieldsAre56High_data();
    void singleLineFieldsAre56High();
    void multiLineFieldGrowsFrom56();
    void errorBorderIsRedWithAndWithoutFocus();
    void labelsReadInTheInterfaceDirection_data();
    void labelsReadInTheInterfaceDirection();
};

namespace {
// Grabs the widget freshly on each call, so the pixel shows what is painted now, for example after
// a theme switch. The point is in the widget's own coordinates.
QColor pixel(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

// Compares only red, green and blue and ignores alpha. For example, grey 100 against 0xFF686868
// (104) passes with the default tolerance of 6, but against 0xFF6B6B6B (107) it fails.
bool near(const QColor &a, QRgb b, int tolerance = 6)
{
    const QColor c = QColor::fromRgba(b);
    return qAbs(a.red() - c.red()) <= tolerance && qAbs(a.green() - c.green()) <= tolerance
           && qAbs(a.blue() - c.blue()) <= tolerance;
}
} // namespace

void TestAppTheme::switchRecoloursExistingWidgetsInPlace()
{
    QWidget window;
    window.resize(400, 300);
    auto *column = new QVBoxLayout(&window);
    // The large bold font gives the label enough painted ink that its grab changes when the muted
    // text colour changes.
    auto *label = new QLabel(u"███"_s, &window);
    label->setFont(AppFont::cairo(30, 700));
    setTextRole(label, TextRole::Muted);
    auto *card = new SoftCard(&window);
    card->setMinimumHeight(60);
    column->addWidget(label);
    column->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Samples the window background near the top-right corner, away from the card's centre.
    QVERIFY(near(pixel(&window, {window.width() - 2, 2}), AppPalette::sand));
    QVERIFY(near(pixel(card, {card->width() / 2, card->height() / 2}), AppPalette::white));
    const QImage lightLabel = label->grab().toImage();

    // The spy is connected before apply, so the count of 1 shows that one switch emits
    // themeChanged exactly once.
    QSignalSpy switched(ThemeNotifier::instance(), &ThemeNotifier::themeChanged);
    AppTheme::apply(ThemeMode::Dark);
    QCOMPARE(switched.count(), 1);
    // Lets the pending palette and repaint events reach the widgets before their pixels are read.
    QApplication::processEvents();

    // The same widgets, not rebuilt, now paint the dark theme.
    QVERIFY(near(pixel(&window, {window.width() - 2, 2}), AppPalette::darkestGreen));
    QVERIFY(near(pixel(card, {card->width() / 2, card->height() / 2}), AppPalette::darkSurface));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor::fromRgba(AppPalette::paleGrey));
    // The palette check above alone would not prove that the label was repainted. Comparing the
    // whole image shows the drawn text changed too.
    QVERIFY(label->grab().toImage() != lightLabel);

    AppTheme::apply(ThemeMode::Light);
    QApplication::processEvents();
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor::fromRgba(AppPalette::greyGreen));
}

// Uses a widget that is never shown and compares exact ARGB values, so these colours depend only
// on the applied mode.
void TestAppTheme::appColorsFollowTheThemeInForce()
{
    QWidget context;
    AppTheme::apply(ThemeMode::Light);
    QVERIFY(!AppColors::isDark(&context));
    QCOMPARE(AppColors::fg(&context), QColor::fromRgba(0xFF10241D));
    QCOMPARE(AppColors::fgMuted(&context), QColor::fromRgba(0xFF4B5E56));
    QCOMPARE(AppColors::heading(&context), QColor::fromRgba(0xFF0B3D2E));
    AppTheme::apply(ThemeMode::Dark);
    QVERIFY(AppColors::isDark(&context));
    QCOMPARE(AppColors::fg(&context), QColor(Qt::white));
    QCOMPARE(AppColors::fgMuted(&context), QColor::fromRgba(0xFFF2F5F3));
    QCOMPARE(AppColors::heading(&context), QColor::fromRgba(0xFFF0D890));
    QCOMPARE(themeModeFromString(u"dark"), ThemeMode::Dark);
    // As asserted, an unrecognised mode name such as "system" falls back to Light.
    QCOMPARE(themeModeFromString(u"system"), ThemeMode::Light);
}

// The kind number selects the widget in the test body: 0 is a QLineEdit, 1 a default AppField, 2
// an obscured AppField with maxLines 5, and 3 a QSpinBox.
void TestAppTheme::singleLineFieldsAre56High_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("plain QLineEdit") << 0;
    QTest::newRow("AppField") << 1;
    QTest::newRow("obscured AppField asked for 5 lines") << 2;
    QTest::newRow("the editor inside a spin box keeps its box's size") << 3;
}

void TestAppTheme::singleLineFieldsAre56High()
{
    QFETCH(int, kind);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    QWidget *field = nullptr;
    if (kind == 0)
        field = new QLineEdit(&window);
    else if (kind == 1)
        field = new AppField(u"Name"_s, {}, &window);
    else if (kind == 2)
        field = new AppField(u"Password"_s, {.obscure = true, .maxLines = 5}, &window);
    else
        field = new QSpinBox(&window);
    column->addWidget(field);
    // The stretch takes up the spare height, so the field keeps its own preferred height and is
    // not stretched by the layout.
    column->addStretch(1);
    window.resize(360, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spin box is the exception. It returns early because it stays below 56 instead of taking
    // the field height.
    if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        QVERIFY(spin->height() < 56);
        return;
    }
    QCOMPARE(field->height(), 56);
    // In row 2, obscure wins over maxLines 5: the field still holds a line edit and no text edit.
    if (auto *app = qobject_cast<AppField *>(field)) {
        QVERIFY(app->lineEdit());
        QVERIFY(!app->textEdit());
    }
}

void TestAppTheme::multiLineFieldGrowsFrom56()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *notes = new AppField(u"Notes"_s, {.maxLines = 4}, &window);
    column->addWidget(notes);
    column->addStretch(1);
    window.resize(360, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(notes->height(), 56);
    notes->setText(u"one\ntwo\nthree"_s);
    // QTRY_VERIFY polls, because the field grows only after the text change has been handled. The
    // first growth happens at three lines.
    QTRY_VERIFY(notes->height() > 56);
    const int three = notes->height();
    notes->setText(u"1\n2\n3\n4\n5\n6\n7"_s);
    QTRY_VERIFY(notes->height() > three);
    const int capped = notes->height();
    notes->setText(u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s);
    // A polling check cannot prove that nothing grows, so the test waits a fixed time and then
    // requires the height seen at seven lines.
    QTest::qWait(50);
    QCOMPARE(notes->height(), capped); // no taller than maxLines
}

void TestAppTheme::errorBorderIsRedWithAndWithoutFocus()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *decoy = new QLineEdit(&window); // takes the first focus
    column->addWidget(decoy);
    auto *field = new AppField(u"Name"_s, {}, &window);
    // This validator rejects every text, so validate always fails.
    field->setValidator([](const QString &) { return std::optional<QString>(u"Required"_s); });
    column->addWidget(field);
    column->addStretch(1);
    window.resize(360, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The outline runs along the top edge of the 56 px frame, in its middle.
    const QPoint onBorder(field->width() / 2, 0);
    // Moving focus to the decoy leaves the field unfocused and showing its neutral border colour.
    decoy->setFocus();
    QApplication::processEvents();
    QVERIFY(near(pixel(field, onBorder), AppPalette::lightLine, 12));
    // The border is read straight after validate without processing events, because the grab
    // renders the field's current state.
    QVERIFY(!field->validate());
    QVERIFY(near(pixel(field, onBorder), AppPalette::red, 30));
    // Even with the editor focused, the error colour stays on top of the focus colour.
    field->focusEditor();
    window.activateWindow();
    QApplication::processEvents();
    QVERIFY(field->lineEdit()->hasFocus());
    QVERIFY(near(pixel(field, onBorder), AppPalette::red, 30));
    // With the error cleared and focus still in the editor, the border shows the gold focus
    // colour.
    field->setErrorText({});
    QVERIFY(near(pixel(field, onBorder), AppPalette::gold, 30));
}

void TestAppTheme::labelsReadInTheInterfaceDirection_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // a narrow label wraps
    QTest::addColumn<Qt::LayoutDirection>("reading");
    QTest::newRow("English interface, Arabic first: the full stop at the right end")
        << false << u"أحمد, Smile Clinic."_s << 360 << Qt::LeftToRight;
    QTest::newRow("Arabic interface, Latin first: right to left, at the right")
        << true << u"Smile Clinic, أحمد."_s << 360 << Qt::RightToLeft;
    QTest::newRow("Arabic interface, Latin first, wrapped")
        << true << u"Smile Clinic welcomes أحمد to the new appointment book."_s << 180
        << Qt::RightToLeft;
    QTest::newRow("Arabic interface, a telephone number: left to right, at the right")
        << true << u"+963 944 000 001"_s << 360 << Qt::LeftToRight;
}

void TestAppTheme::labelsReadInTheInterfaceDirection()
{
    QFETCH(bool, arabic);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(Qt::LayoutDirection, reading);
    UiFixture::setLanguage(arabic);
    // The guard resets the language even when a failed comparison leaves the test early.
    const auto restore = qScopeGuard([] { UiFixture::setLanguage(false); });

    QLabel label(text);
    // Only the row with width 180 turns on word wrap.
    label.setWordWrap(width < 360);
    label.resize(width, 90);
    // What the label must look like: a stock label whose text starts with the mark of the
    // reading direction, standing at the interface's start.
    std::unique_ptr<QStyle> stock(QStyleFactory::create(u"Fusion"_s));
    // U+200F is the right-to-left mark and U+200E is the left-to-right mark. stock is declared
    // before expected, so the style outlives the label that uses it.
    QLabel expected((reading == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E)) + text);
    expected.setStyle(stock.get());
    expected.setWordWrap(label.wordWrap());
    // AlignAbsolute makes AlignRight mean the physical right edge even when the layout direction
    // is right to left.
    expected.setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                          | (arabic ? Qt::AlignRight : Qt::AlignLeft));
    expected.resize(label.size());

    QCOMPARE(label.grab().toImage(), expected.grab().toImage());
    // The text itself is untouched: no marks in what the label holds or announces.
    QCOMPARE(label.text(), text);
}

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"

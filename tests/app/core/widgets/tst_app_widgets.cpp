/*
 * Widget tests for shared UI pieces: load status, avatars, badges, buttons, cards, paragraph and
 * line labels, fields, form widths, the currency picker, and the date and time pickers. Many tests
 * build a small window, show it and wait for it to be exposed. They then drive it with QTest mouse
 * and key events or read it through the accessibility interface. The pixel checks grab or render
 * widgets and compare where the ink falls or what colour it is. The picker tests run pickDate and
 * pickTime as QCoro tasks and read the answer once the dialog closes.
 */
#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_widgets.h"
#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/line_label.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/soft_card.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TestAppWidgets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UiFixture::setUp(); }

    void loadStatusPrecedence_data();
    void loadStatusPrecedence();
    void avatarInitials_data();
    void avatarInitials();
    void badgeColoursFollowTheKeyOnly();
    void busyGoldButtonIgnoresPresses();
    void enterPressesTheFocusedButton();
    void textStartsWhereReadingStarts_data();
    void textStartsWhereReadingStarts();
    void paragraphsDrawFractionalSizesExactly();
    void serverParagraphReadsInItsOwnDirection();
    void paragraphsMeasureAgainAfterAChange_data();
    void paragraphsMeasureAgainAfterAChange();
    void lineLabelsMeasureAsLabels_data();
    void lineLabelsMeasureAsLabels();
    void fieldAndButtonFollowTheDarkSignInPane();
    void fieldLabelRules_data();
    void fieldLabelRules();
    void fieldTextDirection_data();
    void fieldTextDirection();
    void formWidthIsNarrowUpTo700();
    void currencyPicker();
    void dateBoundsAreClampedOnBothSides_data();
    void dateBoundsAreClampedOnBothSides();
    void calendarFollowsTheLocale_data();
    void calendarFollowsTheLocale();
    void pickDateAnswersTheChosenDay();
    void datePickerFromTheKeyboard_data();
    void datePickerFromTheKeyboard();
    void pickTimeAnswersOrNothing();
};

// inlineText is what sits inside the box and floating is the label above it; an empty string means
// nothing is shown in that place.
void TestAppWidgets::fieldLabelRules_data()
{
    QTest::addColumn<bool>("onPane");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("inlineText");
    QTest::addColumn<QString>("floating");
    const QString label = u"Phone"_s;
    const QString hint = u"Without a leading zero"_s;
    // Off the pane, focus alone keeps the label inline, and only a value makes it float.
    QTest::newRow("empty") << false << true << false << label << QString();
    QTest::newRow("focused and empty: the label stays")
        << false << true << true << label << QString();
    QTest::newRow("typed: the label floats") << false << false << true << QString() << label;
    QTest::newRow("filled, not focused: the label floats")
        << false << false << false << QString() << label;
    QTest::newRow("pane, empty") << true << true << false << label << QString();
    // On the pane, focus on an empty field floats the label and puts the hint inside the box
    // instead.
    QTest::newRow("pane, focused: floats, hint below") << true << true << true << hint << label;
    QTest::newRow("pane, typed: floats") << true << false << false << QString() << label;
}

void TestAppWidgets::fieldLabelRules()
{
    QFETCH(bool, onPane);
    QFETCH(bool, empty);
    QFETCH(bool, focused);
    QFETCH(QString, inlineText);
    QFETCH(QString, floating);
    const FieldLabels shown = fieldLabels(u"Phone"_s,
                                          u"Without a leading zero"_s,
                                          empty,
                                          focused,
                                          onPane);
    QCOMPARE(shown.inlineText, inlineText);
    // inlineIsLabel is expected to be true whenever the inline text is not the hint, including
    // when it is empty.
    QCOMPARE(shown.inlineIsLabel, inlineText != u"Without a leading zero");
    QCOMPARE(shown.floating, floating);
}

void TestAppWidgets::fieldTextDirection_data()
{
    QTest::addColumn<Qt::LayoutDirection>("page");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("reads");
    const auto ltr = Qt::LeftToRight;
    const auto rtl = Qt::RightToLeft;
    // page is the window's direction and reads is the direction the text is expected to run in. In
    // these rows, text in one script follows its own letters, while text holding both scripts
    // follows the page.
    QTest::newRow("a canal's code and name, Arabic page")
        << rtl << true << u"MB1 — أنسية دهليزية أولى"_s << rtl;
    QTest::newRow("the same, typed") << rtl << false << u"MB1 — أنسية دهليزية أولى"_s << rtl;
    QTest::newRow("Latin only, Arabic page: its own")
        << rtl << false << u"Dr. Sami Khalil"_s << ltr;
    QTest::newRow("Arabic only, English page: its own") << ltr << false << u"دمشق، المزة"_s << rtl;
    QTest::newRow("both, English page") << ltr << true << u"C — القناة الوحيدة"_s << ltr;
    // No letters at all: an amount or a date sits where the page's text starts.
    QTest::newRow("an amount, Arabic page") << rtl << false << u"100"_s << rtl;
    QTest::newRow("a date, Arabic page") << rtl << true << u"2026-12-18"_s << rtl;
    QTest::newRow("an amount, English page") << ltr << false << u"12.5"_s << ltr;
}

// Where the start of the text is: at the right when the line reads right to left.
void TestAppWidgets::fieldTextDirection()
{
    QFETCH(Qt::LayoutDirection, page);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, reads);
    QWidget window;
    window.setLayoutDirection(page);
    auto *column = new QVBoxLayout(&window);
    auto *field = new AppField(u"Canal name"_s, {.readOnly = readOnly}, &window);
    column->addWidget(field);
    window.resize(360, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setText(text);
    QLineEdit *line = field->lineEdit();
    // Position 0 is the start of the text, so the place where the cursor is drawn there shows
    // which side the text starts from.
    line->setCursorPosition(0);
    line->repaint(); // which places the text in the line
    const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // A cursor to the right of the middle means the line starts at the right, that is, it reads
    // right to left.
    const bool startsRight = cursor.center().x() > line->width() / 2;
    QCOMPARE(startsRight ? Qt::RightToLeft : Qt::LeftToRight, reads);
}

void TestAppWidgets::loadStatusPrecedence_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<LoadStatus::Shown>("shown");
    // Precedence: loading beats an error, an error beats empty, and empty beats content.
    QTest::newRow("loading beats an error") << true << true << true << LoadStatus::Shown::Spinner;
    QTest::newRow("error beats empty") << false << true << true << LoadStatus::Shown::Error;
    QTest::newRow("empty") << false << false << true << LoadStatus::Shown::Empty;
    QTest::newRow("content") << false << false << false << LoadStatus::Shown::Content;
}

void TestAppWidgets::loadStatusPrecedence()
{
    QFETCH(bool, loading);
    QFETCH(bool, error);
    QFETCH(bool, empty);
    QFETCH(LoadStatus::Shown, shown);
    // This label is handed to LoadStatus as the widget shown in the Content state.
    auto *content = new QLabel(u"rows"_s);
    LoadStatus status(content);
    status.setState(loading,
                    error ? std::optional(u"Exception: Server down"_s) : std::nullopt,
                    empty);
    QCOMPARE(status.shown(), shown);
    if (shown == LoadStatus::Shown::Error) {
        QCOMPARE(status.errorState()->message(), u"Server down"_s);
        QSignalSpy retry(&status, &LoadStatus::retry);
        // The status is shown so that the retry button can take the click, and one click must emit
        // retry exactly once.
        status.show();
        QTest::mouseClick(status.errorState()->retryButton(), Qt::LeftButton);
        QCOMPARE(retry.count(), 1);
    }
}

void TestAppWidgets::avatarInitials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    // Initials are the upper-cased first letters of the first two words, whatever blanks lie
    // between them. A third word adds nothing, one word gives one letter, and a blank name gives
    // none.
    QTest::newRow("three words with extra blanks") << u"  salma \t haddad   nour "_s << u"SH"_s;
    QTest::newRow("one Arabic word") << u"محمد"_s << u"م"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << u"   "_s << QString();
}

void TestAppWidgets::avatarInitials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(PatientAvatar::initialsOf(name), initials);
    // The static helper and a widget built with size 40 must agree.
    QCOMPARE(PatientAvatar(name, 40).initials(), initials);
}

void TestAppWidgets::badgeColoursFollowTheKeyOnly()
{
    // in_progress gives the reference pair, and the keys below, the unknown one included, are
    // expected to share it exactly.
    const auto amber = StatusBadge::colorsFor(u"in_progress");
    QCOMPARE(amber.background, 0xFFFCEDC8u);
    QCOMPARE(amber.text, 0xFF8A6408u);
    for (const QStringView key : {u"rescheduled", u"scheduled", u"anything"}) {
        QCOMPARE(StatusBadge::colorsFor(key).background, amber.background);
        QCOMPARE(StatusBadge::colorsFor(key).text, amber.text);
    }
    QCOMPARE(StatusBadge::colorsFor(u"completed").text, 0xFF1F7A45u);
    QCOMPARE(StatusBadge::colorsFor(u"cancelled").background, 0xFFF8DEDEu);
    QCOMPARE(StatusBadge::colorsFor(u"debt").text, 0xFF9C3232u);
}

void TestAppWidgets::busyGoldButtonIgnoresPresses()
{
    GoldButton button(u"Save"_s);
    button.resize(300, 48);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // While the button is busy, neither a click nor Space emits clicked.
    button.setBusy(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 0);
    // Ending the busy spell re-enables a button that was enabled before it.
    button.setBusy(false);
    QVERIFY(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // A button its owner disabled stays disabled after a busy spell.
    button.setEnabled(false);
    button.setBusy(true);
    button.setBusy(false);
    QVERIFY(!button.isEnabled());
    // The busy spells leave the 48-pixel height set by resize unchanged.
    QCOMPARE(button.height(), 48);
}

void TestAppWidgets::enterPressesTheFocusedButton()
{
    // A card's menu button takes Enter itself (the program's set-up, as initTestCase has it): the
    // key no longer reaches the card, which took it as a tap. A check box keeps Space only and
    // passes Enter on, as Qt has it.
    SoftCard card;
    card.setTappable(true);
    auto *more = new QToolButton(&card);
    auto *check = new QCheckBox(u"Paid"_s, &card);
    card.contentLayout()->addWidget(more);
    card.contentLayout()->addWidget(check);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QSignalSpy tapped(&card, &SoftCard::tapped);
    QSignalSpy pressed(more, &QAbstractButton::clicked);
    more->setFocus();
    QTest::keyClick(more, Qt::Key_Return);
    QTRY_COMPARE(pressed.count(), 1);
    // The keypad Enter arrives with KeypadModifier and must press the button just as Return does.
    QTest::keyClick(more, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(pressed.count(), 2);
    QCOMPARE(tapped.count(), 0);
    check->setFocus();
    // Return does not toggle the check box; it goes on to the card, which counts one tap.
    QTest::keyClick(check, Qt::Key_Return);
    QVERIFY(!check->isChecked());
    QCOMPARE(tapped.count(), 1);
}

namespace {
// The columns and the separate lines of dark ink (the text) in a rendered widget.
struct Ink
{
    // The leftmost and rightmost ink columns, each -1 until ink is found.
    int left = -1;
    int right = -1;
    // The number of separate bands of rows that hold ink.
    int lines = 0;
};

// Grabs the widget and treats any pixel whose gray value is below 128 as ink. Each run of
// consecutive rows with ink counts as one line, so two lines are told apart only if a blank row
// lies between them.
Ink inkOf(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    Ink ink;
    bool previousRow = false;
    for (int y = 0; y < image.height(); ++y) {
        bool row = false;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 128)
                continue;
            row = true;
            // The first ink pixel sets left, and later pixels can only move it leftwards.
            ink.left = ink.left < 0 ? x : qMin(ink.left, x);
            ink.right = qMax(ink.right, x);
        }
        // A new band starts where a row with ink follows a row without.
        if (row && !previousRow)
            ++ink.lines;
        previousRow = row;
    }
    return ink;
}
} // namespace

void TestAppWidgets::textStartsWhereReadingStarts_data()
{
    QTest::addColumn<bool>("note");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // Latin text in both directions: the dots of Arabic letters would split the ink into more
    // bands than there are lines.
    QTest::newRow("paragraph, left to right") << false << Qt::LeftToRight;
    QTest::newRow("paragraph, right to left") << false << Qt::RightToLeft;
    QTest::newRow("note, left to right") << true << Qt::LeftToRight;
    QTest::newRow("note, right to left") << true << Qt::RightToLeft;
}

void TestAppWidgets::textStartsWhereReadingStarts()
{
    QFETCH(bool, note);
    QFETCH(Qt::LayoutDirection, direction);
    const QString text = u"First line\nSecond"_s;
    std::unique_ptr<QWidget> widget;
    // Either a NoteBox or a ParagraphLabel drawn in black, so that its text falls below the ink
    // threshold.
    if (note) {
        widget = std::make_unique<NoteBox>(text);
    } else {
        auto *label = new ParagraphLabel(text);
        label->setColor(Qt::black);
        widget.reset(label);
    }
    // The direction is set before the grab, and each line must sit at the side where that
    // direction starts reading.
    widget->setLayoutDirection(direction);
    widget->resize(400, 120);
    const Ink ink = inkOf(*widget);
    // "\n" breaks the line; each line sits at the side where reading starts.
    QCOMPARE(ink.lines, 2);
    const QByteArray where = "ink from " + QByteArray::number(ink.left) + " to "
                             + QByteArray::number(ink.right);
    // Left to right, the ink must start within 40 pixels of the left edge and end before 200;
    // right to left, it must end past 360 and start after 200, in the 400-pixel width.
    if (direction == Qt::LeftToRight)
        QVERIFY2(ink.left < 40 && ink.right < 200, where.constData());
    else
        QVERIFY2(ink.right > 360 && ink.left > 200, where.constData());
}

void TestAppWidgets::serverParagraphReadsInItsOwnDirection()
{
    // A Latin sentence from the server on an Arabic page: drawn as it reads left to right, its
    // full stop at the right, and still standing at the page's side.
    const QString text = u"The crown is ready."_s;
    const QFont font = AppFont::cairo(13, 400);
    // Renders the label into a white image on a right-to-left page; fromText chooses whether the
    // paragraph takes its direction from its text instead.
    const auto render = [&](bool fromText) {
        ParagraphLabel label(text);
        label.setFont(font);
        label.setColor(Qt::black);
        label.setLayoutDirection(Qt::RightToLeft);
        label.setDirectionFromText(fromText);
        label.resize(320, 30);
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    QImage expected(320, 30, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The expected image is painted directly: the text laid out left to right but aligned to
        // the right, the side where an Arabic page starts.
        ParagraphLabel::paint(&p,
                              text,
                              font,
                              QRectF(0, 0, 320, 30),
                              1.35,
                              0,
                              Qt::AlignRight,
                              Qt::LeftToRight,
                              Qt::black);
    }
    // Taking the direction from the text must reproduce that image pixel for pixel.
    QCOMPARE(render(true), expected);
    // Held to the page's direction, the full stop moves to the left of the sentence.
    QVERIFY(render(false) != expected);
}

void TestAppWidgets::paragraphsDrawFractionalSizesExactly()
{
    // The flash's message sizes (12.5 and 13.5) fall between whole sizes when laid out and when
    // drawn; Qt alone would load both fonts at 13 and 14.
    const QString text = u"Check your input تحقق من الإدخال"_s;
    qreal previousWidth = 0;
    int previousInk = 0;
    // Each half-pixel step must survive: the font reports its fractional size back unchanged.
    for (const qreal px : {12.0, 12.5, 13.0, 13.5, 14.0}) {
        const QFont font = AppFont::cairo(px, 600);
        QCOMPARE(AppFont::pixelSize(font), px);
        // naturalWidth is the laid-out width, and the ink scan below measures what painting
        // actually produced.
        const qreal width = ParagraphLabel::naturalWidth(text, font);
        QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            ParagraphLabel::paint(&p,
                                  text,
                                  font,
                                  QRectF(0, 0, 400, 40),
                                  1.35,
                                  1,
                                  Qt::AlignLeading,
                                  Qt::LeftToRight,
                                  Qt::black);
        }
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        const int ink = right - left + 1;
        const QByteArray at = QByteArray::number(px) + " px: width " + QByteArray::number(width)
                              + ", ink " + QByteArray::number(ink);
        // Each half-pixel step must add more than 2 pixels to both measures, which would fail at
        // 12.5 or 13.5 if those sizes were rounded to whole ones.
        QVERIFY2(width > previousWidth + 2 && ink > previousInk + 2, at.constData());
        // The drawn ink must stay within 4 pixels of the measured width, so layout and painting
        // use the same size.
        QVERIFY2(qAbs(ink - width) < 4, at.constData());
        previousWidth = width;
        previousInk = ink;
    }
}

void TestAppWidgets::fieldAndButtonFollowTheDarkSignInPane()
{
    // The light theme is in force: outside the pane the field is white and the button deep
    // green; on the pane they take its dark fill and gold.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    auto *field = new AppField(u"Email"_s, {}, form);
    auto *button = new GoldButton(u"Sign in"_s, form);
    column->addWidget(field);
    column->addWidget(button);
    DesktopAuthSplit split(form, 440, false);
    // Samples the field's fill 30 pixels in from its right edge and 12 pixels down.
    const auto fillOf = [&] {
        const QImage image = field->grab().toImage();
        return QColor(image.pixel(image.width() - 30, 12));
    };
    // Samples the button 8 pixels in from its right edge, at mid-height.
    const auto buttonColour = [&] {
        const QImage image = button->grab().toImage();
        return QColor(image.pixel(image.width() - 8, image.height() / 2));
    };

    split.resize(1200, 760);
    split.show();
    QVERIFY(QTest::qWaitForWindowExposed(&split));
    // At 1200 pixels the split is wide and the form sits on the dark pane, so both widgets take
    // the pane's colours.
    QVERIFY(split.isWide());
    QVERIFY(field->isOnDarkPane());
    QVERIFY(button->isOnDarkPane());
    QCOMPARE(fillOf(), QColor(0x14, 0x36, 0x2C));
    QCOMPARE(buttonColour(), QColor::fromRgb(0xD4AF37));

    // At 800 pixels the split narrows. The flags may change only after the resize is processed,
    // hence QTRY, and the colours return to the theme's.
    split.resize(800, 760);
    QTRY_VERIFY(!split.isWide());
    QTRY_VERIFY(!field->isOnDarkPane());
    QVERIFY(!button->isOnDarkPane());
    QCOMPARE(fillOf(), AppTheme::current().fields.fill);
    QCOMPARE(buttonColour(), AppTheme::current().scheme.primary);
}

void TestAppWidgets::formWidthIsNarrowUpTo700()
{
    // 700 is the last narrow width and 701 the first wide one.
    for (const int width : {700, 701}) {
        QWidget window;
        window.resize(width, 500);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *form = new QWidget;
        form->setMinimumHeight(100);
        auto *holder = new FormWidth(form, 440, &window);
        column->addWidget(holder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets FormWidth lay the form out for the new size before its geometry is read.
        QApplication::processEvents();
        if (width == 700) {
            QVERIFY(!holder->isWideForm());
            // Narrow: the form fills the width with 16-pixel sides, so it is 700 - 32 = 668 pixels
            // wide.
            QCOMPARE(form->geometry().left(), 16);
            QCOMPARE(form->width(), 700 - 32);
        } else {
            QVERIFY(holder->isWideForm());
            QCOMPARE(form->width(), 440);
            QCOMPARE(form->geometry().top(), 20);
            // Wide: the form keeps its 440 pixels, sits 20 pixels from the top, and is centred at
            // (701 - 440) / 2 = 130 pixels from the left.
            QCOMPARE(form->geometry().left(), (701 - 440) / 2);
        }
    }
}

void TestAppWidgets::currencyPicker()
{
    // Arabic strings, so the currency names are checked in Arabic.
    const S s(true);
    const auto label = [s](const QString &code) { return currencyLabel(s, code); };

    // With a single currency the given USD is ignored: the picker shows that currency's label and
    // no segments.
    CurrencyPicker single({u"SYP"_s}, u"USD"_s, label);
    QVERIFY(!single.isChoosable());
    QCOMPARE(single.singleLabel()->text(), u"ليرة سورية"_s);
    QVERIFY(!single.singleLabel()->isHidden());
    QVERIFY(single.segments()->isHidden());
    QCOMPARE(single.currency(), u"SYP"_s);

    // An empty list falls back to USD alone.
    CurrencyPicker empty({}, QString(), label);
    QCOMPARE(empty.currencies(), QStringList{u"USD"_s});

    // AED is not offered, so the first entry, USD, is selected.
    CurrencyPicker two({u"USD"_s, u"SYP"_s}, u"AED"_s, label);
    two.setLayoutDirection(Qt::RightToLeft);
    two.resize(300, 40);
    two.show();
    QVERIFY(QTest::qWaitForWindowExposed(&two));
    QVERIFY(two.isChoosable());
    QCOMPARE(two.segments()->selected(), u"USD"_s);
    QCOMPARE(two.currency(), u"USD"_s);
    QSignalSpy changed(&two, &CurrencyPicker::changed);
    // Segment 1 is SYP. Clicking the centre of its own rectangle, whatever the right-to-left
    // layout, emits changed once with the code.
    const QRect syp = two.segments()->segmentRect(1);
    QTest::mouseClick(two.segments(), Qt::LeftButton, {}, syp.center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), u"SYP"_s);
    QCOMPARE(two.currency(), u"SYP"_s);

    // A screen reader meets one radio button per currency, named by it, the chosen one checked,
    // and chooses by pressing one; the arrow keys move the choice.
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(two.segments());
    QVERIFY(group);
    QCOMPARE(group->childCount(), 2);
    // Returns child i only if it is exposed as a radio button, so a wrong role fails the checks
    // below.
    const auto radio = [group](int i) {
        QAccessibleInterface *face = group->child(i);
        return face && face->role() == QAccessible::RadioButton ? face : nullptr;
    };
    QVERIFY(radio(0) && radio(1));
    QCOMPARE(radio(0)->text(QAccessible::Name), u"دولار"_s);
    QCOMPARE(radio(1)->text(QAccessible::Name), u"ليرة سورية"_s);
    QCOMPARE(group->indexOfChild(radio(1)), 1);
    QVERIFY(!radio(0)->state().checked && radio(1)->state().checked);
    // Pressing the first radio through its accessible action chooses USD and counts as the second
    // change.
    radio(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(two.currency(), u"USD"_s);
    QVERIFY(radio(0)->state().checked && !radio(1)->state().checked);
    two.segments()->setFocus();
    QTRY_VERIFY(two.segments()->hasFocus());
    QTest::keyClick(two.segments(), Qt::Key_Left); // right to left: towards the second
    QCOMPARE(two.currency(), u"SYP"_s);
    // The accessible focus moves with the choice.
    QCOMPARE(group->focusChild(), radio(1));

    // Read-only: neither a click nor an accessible press moves the choice away from SYP.
    two.setReadOnly(true);
    QTest::mouseClick(two.segments(), Qt::LeftButton, {}, two.segments()->segmentRect(0).center());
    radio(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(two.segments()->selected(), u"SYP"_s);
    QVERIFY(radio(1)->state().checked);
}

void TestAppWidgets::dateBoundsAreClampedOnBothSides_data()
{
    // A fixed today is passed to resolveDateBounds, so the rows do not depend on the clock.
    const QDate today(2026, 12, 16);
    QTest::addColumn<PickDateOptions>("options");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("last");
    // Without options the range runs between the default first and last bounds and opens on today.
    QTest::newRow("defaults") << PickDateOptions{} << QDate(1940, 1, 1) << today
                              << QDate(2100, 1, 1);
    // With no initial day, today is clamped to the last bound, which here is the day before.
    QTest::newRow("last yesterday, no initial")
        << PickDateOptions{.last = today.addDays(-1)} << QDate(1940, 1, 1) << today.addDays(-1)
        << today.addDays(-1);
    // An initial day outside the range moves to the nearer bound, whether that bound was given or
    // is the default first one.
    QTest::newRow("initial before first")
        << PickDateOptions{.first = today, .initial = QDate(2020, 5, 1)} << today << today
        << QDate(2100, 1, 1);
    QTest::newRow("initial before 1940 without first")
        << PickDateOptions{.initial = QDate(1930, 3, 3)} << QDate(1940, 1, 1) << QDate(1940, 1, 1)
        << QDate(2100, 1, 1);
}

void TestAppWidgets::dateBoundsAreClampedOnBothSides()
{
    QFETCH(PickDateOptions, options);
    QFETCH(QDate, first);
    QFETCH(QDate, initial);
    QFETCH(QDate, last);
    const DateBounds bounds = resolveDateBounds(options, QDate(2026, 12, 16));
    QCOMPARE(bounds.first, first);
    QCOMPARE(bounds.initial, initial);
    QCOMPARE(bounds.last, last);
}

void TestAppWidgets::calendarFollowsTheLocale_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<Qt::DayOfWeek>("firstDay");
    QTest::addColumn<bool>("twelveHours");
    // Arabic starts the week on Saturday and English on Sunday, both in the Canada territory, and
    // both are expected to use twelve-hour times.
    QTest::newRow("ar") << true << Qt::Saturday << true;
    QTest::newRow("en") << false << Qt::Sunday << true;
}

void TestAppWidgets::calendarFollowsTheLocale()
{
    QFETCH(bool, arabic);
    QFETCH(Qt::DayOfWeek, firstDay);
    QFETCH(bool, twelveHours);
    QWidget context;
    context.setLocale(QLocale(arabic ? QLocale::Arabic : QLocale::English, QLocale::Canada));
    const QLocale locale = pickerLocale(&context);
    QCOMPARE(locale.firstDayOfWeek(), firstDay);
    DatePickerPanel panel(resolveDateBounds({}, QDate(2026, 12, 16)), locale);
    QCOMPARE(panel.layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
    const QString month = panel.findChild<QToolButton *>(u"monthTitle"_s)->text();
    // The month title opens with the locale's standalone name for month 12 and ends with the year.
    QVERIFY2(month.startsWith(locale.standaloneMonthName(12)), qPrintable(month));
    // Both languages write the year, as every number they show, in ASCII digits.
    QVERIFY2(month.endsWith(u" 2026"_s), qPrintable(month));
    // 14:05 must come back unchanged through the twelve-hour panel.
    TimePickerPanel time(QTime(14, 5), locale);
    QCOMPARE(time.usesTwelveHours(), twelveHours);
    QCOMPARE(time.time(), QTime(14, 5));
}

void TestAppWidgets::pickDateAnswersTheChosenDay()
{
    QWidget window;
    window.resize(700, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The outer optional stays empty until the coroutine resumes, and the inner one is empty when
    // the picker was cancelled.
    std::optional<std::optional<QDate>> answer;
    auto run = [&](PickDateOptions options) -> QCoro::Task<> {
        answer = co_await pickDate(&window, options);
    };

    // The task starts at once, so the panel can be found right after this call.
    auto chosen = run(
        {.first = QDate(2026, 1, 1), .initial = QDate(2026, 3, 10), .last = QDate(2026, 12, 31)});
    auto *panel = window.findChild<DatePickerPanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->selectedDate(), QDate(2026, 3, 10));
    // A day past the last bound is clamped to the last day.
    panel->setSelectedDate(QDate(2027, 1, 5)); // beyond the last day
    QCOMPARE(panel->selectedDate(), QDate(2026, 12, 31));
    panel->setSelectedDate(QDate(2026, 4, 2));
    // OK answers with the selected day, but the answer arrives only once the coroutine resumes,
    // hence QTRY.
    QTest::mouseClick(window.findChild<QPushButton *>(u"dialogOk"_s), Qt::LeftButton);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional(QDate(2026, 4, 2)));

    answer.reset();
    auto cancelled = run({});
    QTRY_VERIFY(ModalDialog::topmost(&window));
    // Escape on the topmost dialog cancels, which gives an empty inner optional.
    QTest::keyClick(ModalDialog::topmost(&window), Qt::Key_Escape);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QDate>());
}

void TestAppWidgets::datePickerFromTheKeyboard_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("answer"); // invalid: cancelled
    // Worked from initial day 10, with the first bound at day 1 of month 2. Right gives day 11 in
    // English and day 9 in Arabic. Down adds 7 days to reach day 17, and PageDown then moves one
    // month on. Two PageUps would land in month 1 and are held at the first bound.
    const QList<int> right{Qt::Key_Right, Qt::Key_Return};
    const QList<int> weekAndMonth{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Enter};
    const QList<int> upThenEsc{Qt::Key_Up, Qt::Key_Escape};
    const QList<int> beforeTheFirst{Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Return};
    for (const bool arabic : {false, true}) {
        const char *lang = arabic ? "ar" : "en";
        // Right to left, the arrow to the right goes back a day.
        QTest::addRow("%s: right, enter", lang)
            << arabic << right << QDate(2026, 3, arabic ? 9 : 11);
        QTest::addRow("%s: down, page down, enter", lang)
            << arabic << weekAndMonth << QDate(2026, 4, 17);
        QTest::addRow("%s: esc cancels", lang) << arabic << upThenEsc << QDate();
        QTest::addRow("%s: held at the first day", lang)
            << arabic << beforeTheFirst << QDate(2026, 2, 1);
    }
}

void TestAppWidgets::datePickerFromTheKeyboard()
{
    QFETCH(bool, arabic);
    QFETCH(QList<int>, keys);
    QFETCH(QDate, answer);
    QWidget window;
    // The window's locale sets the language, and with it which way the arrow keys move.
    window.setLocale(QLocale(arabic ? QLocale::Arabic : QLocale::English));
    window.resize(700, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::optional<std::optional<QDate>> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await pickDate(&window,
                                   {.first = QDate(2026, 2, 1),
                                    .initial = QDate(2026, 3, 10),
                                    .last = QDate(2026, 12, 31)});
    };
    auto task = run();
    auto *panel = window.findChild<DatePickerPanel *>();
    QVERIFY(panel);

    // The focus opens on the selected day, and a screen reader is told which day that is.
    QTRY_COMPARE(QApplication::focusWidget(), panel->dayGrid());
    // The grid exposes one accessible child per day of the month shown, which is 31 for the
    // opening month.
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(panel->dayGrid());
    QCOMPARE(grid->childCount(), 31);
    QAccessibleInterface *day = grid->focusChild();
    QVERIFY(day);
    // The focused day is named with the long date format of the picker's locale.
    QCOMPARE(day->text(QAccessible::Name),
             panel->pickerLocale().toString(QDate(2026, 3, 10), QLocale::LongFormat));
    QVERIFY(day->state().selected && day->state().focused);
    // Child 0, the first day of the month, is not selected.
    QVERIFY(!grid->child(0)->state().selected);

    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, answer.isValid() ? std::optional(answer) : std::optional<QDate>());
}

void TestAppWidgets::pickTimeAnswersOrNothing()
{
    QWidget window;
    window.resize(700, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::optional<std::optional<QTime>> answer;
    auto run = [&]() -> QCoro::Task<> { answer = co_await pickTime(&window); };
    auto task = run();
    auto *panel = window.findChild<TimePickerPanel *>();
    QVERIFY(panel);
    const QTime now = QTime::currentTime();
    // The panel opens on the current time to the minute, and 60 seconds of slack covers a minute
    // boundary passed in between.
    QVERIFY(qAbs(panel->time().secsTo(QTime(now.hour(), now.minute()))) <= 60);
    panel->setTime(QTime(9, 30));
    QTest::mouseClick(window.findChild<QPushButton *>(u"dialogOk"_s), Qt::LeftButton);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional(QTime(9, 30)));
}

void TestAppWidgets::lineLabelsMeasureAsLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("rightToLeft");
    // Leading and vertically centred, the alignment most rows use.
    const int start = int(Qt::AlignLeading | Qt::AlignVCenter);
    // The amount is wrapped in Unicode isolate marks, so it stays one left-to-right run.
    QTest::newRow("an amount") << u"\u2066-1,250.50\u2069 USD"_s << 800 << start << false;
    QTest::newRow("Arabic, right to left") << u"المدفوع ١٢٥٫٥ ل.س"_s << 400 << start << true;
    QTest::newRow("Latin in a right-to-left widget") << u"Paid 12.50"_s << 700 << start << true;
    QTest::newRow("centred") << u"Remaining"_s << 700 << int(Qt::AlignCenter) << false;
    QTest::newRow("at the end") << u"2026-11-02"_s << 400 << int(Qt::AlignTrailing) << false;
    QTest::newRow("two lines") << u"one\ntwo"_s << 400 << start << false;
    // A label never given any text must size like an empty QLabel.
    QTest::newRow("never set") << QString() << 400 << start << false;
}

// A line label lays out exactly as a QLabel of the same text: a pixel more or less moves every
// card built of them. Each is measured twice, the second time from what is kept.
void TestAppWidgets::lineLabelsMeasureAsLabels()
{
    QFETCH(QString, text);
    QFETCH(int, weight);
    QFETCH(int, alignment);
    QFETCH(bool, rightToLeft);
    QWidget window;
    window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QLabel label(text, &window);
    label.setTextFormat(Qt::PlainText);
    LineLabel line(text, &window);
    // Both labels get the same font and alignment; the QLabel is set to plain text, so neither one
    // parses markup.
    for (QLabel *each : {&label, static_cast<QLabel *>(&line)}) {
        each->setFont(AppFont::cairo(13, weight));
        each->setAlignment(Qt::Alignment(alignment));
    }
    // Two rounds: the second must come from whatever the line label kept after the first, and
    // still match.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(line.sizeHint(), label.sizeHint());
        QCOMPARE(line.minimumSizeHint(), label.minimumSizeHint());
    }
    // After a text change the kept size must be replaced, not reused.
    label.setText(text + u" 1"_s);
    line.setText(text + u" 1"_s);
    QCOMPARE(line.sizeHint(), label.sizeHint());
}

void TestAppWidgets::paragraphsMeasureAgainAfterAChange_data()
{
    QTest::addColumn<int>("change");
    // Each row names one change, which apply performs below.
    QTest::newRow("text") << 0;
    QTest::newRow("font") << 1;
    QTest::newRow("line height") << 2;
    QTest::newRow("line limit") << 3;
    QTest::newRow("margins") << 4;
}

// The height a layout asks for is kept for its width: every change that moves the text gives a
// new one, as a label made afresh with the change measures.
void TestAppWidgets::paragraphsMeasureAgainAfterAChange()
{
    QFETCH(int, change);
    const QString text = u"one two three four five six seven eight nine ten eleven twelve"_s;
    const auto apply = [change](ParagraphLabel &label) {
        switch (change) {
        case 0:
            label.setText(label.text() + u" thirteen fourteen fifteen sixteen"_s);
            break;
        case 1:
            label.setFont(AppFont::cairo(22, 400));
            break;
        case 2:
            label.setLineHeight(2);
            break;
        case 3:
            label.setMaxLines(1);
            break;
        case 4:
            label.setContentsMargins(0, 10, 0, 10);
            break;
        }
    };
    ParagraphLabel kept(text);
    // Measured before the change, so a height for width 120 is already kept.
    const int before = kept.heightForWidth(120);
    apply(kept);
    ParagraphLabel fresh(text);
    apply(fresh);
    // After the change, the kept label must answer as a fresh label made with the same change
    // does, and its answer must differ from the height kept before.
    QCOMPARE(kept.heightForWidth(120), fresh.heightForWidth(120));
    QVERIFY(kept.heightForWidth(120) != before);
}

QTEST_MAIN(TestAppWidgets)
#include "tst_app_widgets.moc"

// Renders every shared component in the light and dark theme, in Arabic and English, to PNG files
// under <build>/gallery so that they can be looked at. Each row checks only that the picture was
// written; what it shows is for the eye.

#include "core/l10n/app_strings.h"
#include "core/theme/app_palette.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_widgets.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class TestGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void render_data();
    void render();
};

namespace {

// Builds the output folder path at compile time. QUILLARA_BINARY_DIR must expand to a string
// literal, because it is joined to "/gallery" by literal concatenation; every picture in the
// gallery is written under this folder.
QString outputDir()
{
    return QStringLiteral(QUILLARA_BINARY_DIR "/gallery");
}

// Makes a bold 13-point heading label for one section of a page. The label is parented to the
// page, so it is deleted along with it.
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppFont::cairo(13, 700));
    setTextRole(label, TextRole::Heading);
    return label;
}

// Writes one picture of the window as name.png in the output folder and returns whether the write
// succeeded, which every caller checks with QVERIFY. Pending events are processed first so that
// queued updates are handled before the grab. The PNG format follows from the file suffix.
bool save(QWidget *window, const QString &name)
{
    QApplication::processEvents();
    const QString file = outputDir() + u'/' + name + u".png"_s;
    return window->grab().save(file);
}

// The components that sit on a page: buttons, fields, badges, avatars, cards, choices, blocks.
QWidget *componentsPage(const S &s)
{
    // A single 1180 x 1040 page with two equal columns. The left column holds buttons and fields;
    // the right holds badges, avatars, cards, choices and the empty blocks.
    auto *page = new QWidget;
    page->resize(1180, 1040);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(10);

    // Column 1: buttons and fields.
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(sectionTitle(u"GoldButton · OutlineBtn · DialogSaveButton"_s, page));
    auto *gold = new GoldButton(s(u"save"), page);
    left->addWidget(gold);
    auto *goldIcon = new GoldButton(s(u"addPatient"), page);
    goldIcon->setIconKind(AppIconKind::CheckCircle);
    left->addWidget(goldIcon);
    // GoldButton is shown three ways: plain, with an icon, busy, and disabled. This lets one
    // picture compare them side by side.
    auto *busy = new GoldButton(s(u"save"), page);
    busy->setBusy(true);
    left->addWidget(busy);
    auto *off = new GoldButton(s(u"save"), page);
    off->setEnabled(false);
    left->addWidget(off);
    auto *row = new QHBoxLayout;
    row->addWidget(new OutlineBtn(s(u"edit"), AppIconKind::Calendar, page));
    row->addWidget(new OutlineBtn(s(u"retry"), std::nullopt, page));
    row->addWidget(new DialogSaveButton(s(u"save"), std::nullopt, page));
    row->addWidget(new DialogSaveButton(s(u"delete"), QColor::fromRgba(AppPalette::red), page));
    // A DialogSaveButton is placed next to the plain one and the red destructive one, with the
    // busy flag set.
    auto *saving = new DialogSaveButton(s(u"save"), std::nullopt, page);
    saving->setBusy(true);
    row->addWidget(saving);
    row->addWidget(new QPushButton(s(u"cancel"), page));
    row->addStretch(1);
    left->addLayout(row);

    left->addWidget(sectionTitle(u"AppField · QLineEdit"_s, page));
    left->addWidget(new AppField(s(u"name"), {.hint = s(u"search")}, page));
    auto *filled = new AppField(s(u"email"), {}, page);
    filled->setText(u"dr.salma@clinic.example"_s);
    left->addWidget(filled);
    // Left empty on purpose. The validator answers an empty value with the required message, and
    // validate() is called straight away, so the field is grabbed in that state.
    auto *invalid = new AppField(s(u"phone"), {}, page);
    invalid->setValidator([s](const QString &v) {
        return v.isEmpty() ? std::optional<QString>(s(u"required")) : std::nullopt;
    });
    invalid->validate();
    left->addWidget(invalid);
    // The two password fields hold the same text. The first keeps it hidden and the second turns
    // hiding off, so both looks appear together.
    auto *password = new AppField(s(u"password"), {.obscure = true}, page);
    password->setText(u"secret-123"_s);
    left->addWidget(password);
    auto *shown = new AppField(s(u"password"), {.obscure = true}, page);
    shown->setText(u"secret-123"_s);
    shown->setPasswordHidden(false);
    left->addWidget(shown);
    auto *notes = new AppField(s(u"notes"), {.maxLines = 4}, page);
    notes->setText(s(u"notes") + u"\n" + s(u"date") + u"\n" + s(u"time"));
    left->addWidget(notes);
    // The read-only date field gets a calendar tool button as its suffix. The icon is drawn at 22
    // pixels in the current theme's muted foreground colour, which is why it follows the theme of
    // each row.
    auto *date = new AppField(s(u"date"), {.readOnly = true}, page);
    date->setText(u"2026-12-16"_s);
    auto *pick = new QToolButton;
    pick->setAutoRaise(true);
    pick->setIcon(appIcon(AppIconKind::Calendar, AppTheme::current().fgMuted(), 22));
    pick->setAccessibleName(s(u"date"));
    date->setSuffix(pick);
    left->addWidget(date);
    auto *plain = new QLineEdit(page);
    plain->setPlaceholderText(s(u"search"));
    left->addWidget(plain);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);

    // Column 2: badges, avatars, cards, choices.
    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(sectionTitle(u"StatusBadge · PatientAvatar · AppSpinner"_s, page));
    auto *badgeRow = new QWidget(page);
    auto *badges = new FlowLayout(badgeRow);
    // Each pair is a status key and its localized text. The key goes to StatusBadge as the second
    // argument, and each of the six badges is added to a flow layout.
    const QList<std::pair<QString, QString>> statuses = {{u"in_progress"_s, s(u"inProgress")},
                                                         {u"completed"_s, s(u"completed")},
                                                         {u"debt"_s, s(u"debt")},
                                                         {u"cancelled"_s, s(u"status_cancelled")},
                                                         {u"scheduled"_s, s(u"status_scheduled")},
                                                         {u"rescheduled"_s,
                                                          s(u"status_rescheduled")}};
    for (const auto &[key, text] : statuses)
        badges->addWidget(new StatusBadge(text, key, badgeRow));
    right->addWidget(badgeRow);
    auto *avatars = new QHBoxLayout;
    // The avatars cover a name padded with extra spaces, an Arabic name, a single word and an
    // empty string, drawn at three sizes.
    avatars->addWidget(new PatientAvatar(u"  salma   haddad  nour "_s, 56, page));
    avatars->addWidget(new PatientAvatar(u"محمد الأحمد"_s, 44, page));
    avatars->addWidget(new PatientAvatar(u"Omar"_s, 36, page));
    avatars->addWidget(new PatientAvatar(QString(), 36, page));
    avatars->addSpacing(16);
    // Two spinners with different sizes and stroke widths.
    avatars->addWidget(new AppSpinner(36, 4, page));
    avatars->addWidget(new AppSpinner(22, 2, page));
    avatars->addStretch(1);
    right->addLayout(avatars);

    right->addWidget(sectionTitle(u"SoftCard · NoteBox"_s, page));
    auto *card = new SoftCard(page);
    auto *cardTitle = new QLabel(u"سلمى حداد · Salma Haddad"_s, card);
    cardTitle->setFont(AppFont::cairo(15, 700));
    card->contentLayout()->addWidget(cardTitle);
    auto *cardLine = new QLabel(s(u"phone") + u": +963 944 123 456"_s, card);
    setTextRole(cardLine, TextRole::Muted);
    card->contentLayout()->addWidget(cardLine);
    // The card is made tappable so that state is what gets grabbed.
    card->setTappable(true);
    right->addWidget(card);
    right->addWidget(new NoteBox(s(u"updateHint"), page));

    right->addWidget(sectionTitle(u"SegmentedButton · CurrencyPicker"_s, page));
    auto *segments = new SegmentedButton(page);
    segments->setSegments(
        {{u"all"_s, s(u"all")}, {u"male"_s, s(u"male")}, {u"female"_s, s(u"female")}});
    segments->setSelected(u"male"_s);
    right->addWidget(segments);
    // The lambda captures s by value, so the picker can format currency codes after this function
    // returns. The first picker offers three codes and the second only one.
    const auto label = [s](const QString &code) { return currencyLabel(s, code); };
    right->addWidget(new CurrencyPicker({u"USD"_s, u"SYP"_s, u"AED"_s}, u"SYP"_s, label, page));
    right->addWidget(new CurrencyPicker({u"SYP"_s}, u"SYP"_s, label, page));

    right->addWidget(sectionTitle(u"AppChip · FlowLayout"_s, page));
    auto *chips = new QWidget(page);
    auto *flow = new FlowLayout(chips);
    auto *chosen = new AppChip(s(u"completed"), AppChip::Kind::Choice, chips);
    chosen->setChecked(true);
    flow->addWidget(chosen);
    flow->addWidget(new AppChip(s(u"inProgress"), AppChip::Kind::Choice, chips));
    auto *filter = new AppChip(s(u"male"), AppChip::Kind::Filter, chips);
    filter->setChecked(true);
    flow->addWidget(filter);
    flow->addWidget(new AppChip(s(u"female"), AppChip::Kind::Filter, chips));
    // Tooth numbers are used as the labels of the removable chips.
    for (const QString &tooth : {u"11"_s, u"12"_s, u"21"_s, u"36"_s, u"46"_s, u"48"_s}) {
        auto *chip = new AppChip(tooth, AppChip::Kind::Removable, chips);
        flow->addWidget(chip);
    }
    // This chip also carries a secondary label, "24", next to its main text.
    auto *counted = new AppChip(s(u"patients"), AppChip::Kind::Choice, chips);
    counted->setSecondaryLabel(u"24"_s);
    flow->addWidget(counted);
    // Caps the width the flow layout gets for the chips at 520 pixels.
    chips->setMaximumWidth(520);
    right->addWidget(chips);

    right->addWidget(sectionTitle(u"EmptyState · ErrorState"_s, page));
    auto *blocks = new QHBoxLayout;
    auto *empty = new EmptyState(s(u"empty"), page);
    blocks->addWidget(empty);
    // The same empty state is shown twice, once without a picture and once with the calendar SVG.
    auto *emptyPicture = new EmptyState(s(u"empty"), page);
    emptyPicture->setPicture(u"assets/svg/calendar.svg"_s);
    blocks->addWidget(emptyPicture);
    right->addLayout(blocks);
    right->addStretch(1);
    grid->addLayout(right, 0, 1);
    // Equal stretch on both columns makes them split the spare width evenly.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *statesPage(const S &s)
{
    // Three LoadStatus blocks side by side, each wrapping a placeholder label. The three setState
    // calls differ in what is set: an error message, the first flag, or the last flag.
    auto *page = new QWidget;
    page->resize(900, 560);
    auto *row = new QHBoxLayout(page);
    auto *error = new LoadStatus(new QLabel(u"content"_s), page);
    error->setRetryLabel(s(u"retry"));
    error->setState(false, u"ApiException: "_s + s(u"contactsUnavailable"), false);
    row->addWidget(error);
    auto *loading = new LoadStatus(new QLabel(u"content"_s), page);
    loading->setState(true, std::nullopt, false);
    row->addWidget(loading);
    auto *empty = new LoadStatus(new QLabel(u"content"_s), page);
    empty->setEmptyMessage(s(u"empty"));
    empty->setState(false, std::nullopt, true);
    row->addWidget(empty);
    return page;
}

// A page with a header and a list behind an open layer.
QWidget *backdrop(const S &s, QSize size)
{
    auto *page = new QWidget;
    page->resize(size);
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(s(u"patients"), page);
    title->setFont(AppFont::cairo(18, 700));
    setTextRole(title, TextRole::Heading);
    column->addWidget(title);
    for (int i = 0; i < 4; ++i) {
        auto *card = new SoftCard(page);
        card->contentLayout()->addWidget(new QLabel(u"Patient %1"_s.arg(i + 1), card));
        column->addWidget(card);
    }
    column->addStretch(1);
    return page;
}

} // namespace

void TestGallery::initTestCase()
{
    // Also creates the output folder, failing the test if it cannot be made.
    UiFixture::setUp();
    QVERIFY(QDir().mkpath(outputDir()));
}

void TestGallery::cleanup()
{
    // Runs after every row. It puts the theme, language and layout direction back to light,
    // English and left-to-right, so any later test starts from the same state.
    AppTheme::apply(ThemeMode::Light);
    UiFixture::setLanguage(false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestGallery::render_data()
{
    // Four rows, one for each theme and language pair. The row's tag becomes the file suffix, so
    // the dark Arabic row writes components-dark-ar.png and so on.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("arabic");
    QTest::newRow("light-en") << false << false;
    QTest::newRow("light-ar") << false << true;
    QTest::newRow("dark-en") << true << false;
    QTest::newRow("dark-ar") << true << true;
}

void TestGallery::render()
{
    QFETCH(bool, dark);
    QFETCH(bool, arabic);
    // The theme, language and direction are all set before any widget is built, so the widgets are
    // created in the row's look.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    UiFixture::setLanguage(arabic);
    QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    // The string table for the row's language. It is passed by value into every page builder.
    const S s(arabic);
    const QString suffix = QString::fromLatin1(QTest::currentDataTag());

    {
        // Each page lives in its own block and is owned by a unique_ptr. It is deleted before the
        // next picture is built, and the grab waits until the window is exposed.
        std::unique_ptr<QWidget> page(componentsPage(s));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(save(page.get(), u"components-"_s + suffix));
    }
    {
        std::unique_ptr<QWidget> page(statesPage(s));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(save(page.get(), u"load-status-"_s + suffix));
    }
    {
        // Every flash kind, one window each, stacked into one picture.
        const QList<std::pair<FlashKind, QString>> flashes = {
            {FlashKind::Success, s(u"supportSent")},
            {FlashKind::Success, s(u"resetSent")},
            {FlashKind::Error, s(u"contactsUnavailable")},
            {FlashKind::Warning, s(u"required")},
            {FlashKind::Offline, u"تعذر الاتصال بالخادم"_s},
            {FlashKind::Info, s(u"patientUnpaidInvoicesNote")},
        };
        // Six flashes of 120 pixels each make a sheet 720 x 720. The y offset steps 0, 120, …,
        // 600, so each window's grab fills one band.
        QImage sheet(720, 120 * int(flashes.size()), QImage::Format_ARGB32);
        sheet.fill(AppTheme::current().scheme.background);
        QPainter p(&sheet);
        int y = 0;
        for (const auto &[kind, message] : flashes) {
            QWidget window;
            window.resize(720, 120);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Checks that the flash was shown on the window. Then 300 ms of event-loop time pass
            // before the grab.
            QVERIFY(showAppFlash(&window, message, kind));
            QTest::qWait(300);
            p.drawImage(0, y, window.grab().toImage());
            y += 120;
        }
        p.end();
        QVERIFY(sheet.save(outputDir() + u"/flash-"_s + suffix + u".png"_s));
    }
    {
        std::unique_ptr<QWidget> page(backdrop(s, {720, 520}));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The returned value is kept in a variable while the confirmation is open. Once the page
        // is saved, the topmost dialog is rejected and the loop runs briefly before the page is
        // destroyed.
        auto confirm = confirmAction(page.get(),
                                     {.title = s(u"deletePatient"),
                                      .message = s(u"confirmDeletePatient"),
                                      .confirmLabel = s(u"delete"),
                                      .cancelLabel = s(u"cancel"),
                                      .destructive = true});
        QVERIFY(save(page.get(), u"dialog-confirm-"_s + suffix));
        ModalDialog::topmost(page.get())->reject();
        QTest::qWait(10);
    }
    {
        std::unique_ptr<QWidget> page(backdrop(s, {720, 520}));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        {
            // The progress overlay is scoped to its own block. It is therefore destroyed right
            // after its picture is taken and before the bottom sheet is built.
            BlockingProgress progress(page.get(), s(u"deleting"));
            QVERIFY(save(page.get(), u"dialog-progress-"_s + suffix));
        }
        // A bottom-sheet dialog whose outside tap cancels. It gets a title, three choice chips, a
        // cancel button and an apply button, and is rejected after its picture is saved.
        auto *sheet = new ModalDialog(page.get(),
                                      {.outsideTap = OutsideTap::Cancel,
                                       .placement = ModalPlacement::BottomSheet});
        sheet->setTitle(s(u"filter"));
        auto *chips = new QWidget(sheet);
        auto *flow = new FlowLayout(chips);
        for (const QString &key : {u"all"_s, u"male"_s, u"female"_s})
            flow->addWidget(new AppChip(s(key), AppChip::Kind::Choice, chips));
        sheet->contentLayout()->addWidget(chips);
        sheet->addCancelButton(s(u"cancel"));
        sheet->addActionButton(new DialogSaveButton(s(u"applyFilters")));
        sheet->open();
        QVERIFY(save(page.get(), u"dialog-sheet-"_s + suffix));
        sheet->reject();
    }
    {
        std::unique_ptr<QWidget> page(backdrop(s, {720, 640}));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // Opens the date picker at a fixed date so the pictures are repeatable.
        auto picked = pickDate(page.get(), {.initial = QDate(2026, 12, 16)});
        QVERIFY(save(page.get(), u"picker-date-"_s + suffix));
        // The panel is searched for anywhere under the page, since findChild is recursive by
        // default. The test fails rather than dereferencing a missing panel.
        auto *panel = page->findChild<DatePickerPanel *>();
        QVERIFY(panel);
        // Switches the same picker to its year view for a second picture.
        panel->showYears(true);
        QVERIFY(save(page.get(), u"picker-year-"_s + suffix));
        ModalDialog::topmost(page.get())->reject();
        QTest::qWait(10);
        // The time picker is opened only after the date dialog is rejected. Its panel is then set
        // to 14:05 before the grab.
        auto time = pickTime(page.get());
        page->findChild<TimePickerPanel *>()->setTime(QTime(14, 5));
        QVERIFY(save(page.get(), u"picker-time-"_s + suffix));
        ModalDialog::topmost(page.get())->reject();
        QTest::qWait(10);
    }
    {
        // A form column on a wide and on a narrow window.
        for (const int width : {900, 420}) {
            QWidget window;
            window.resize(width, 420);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto *form = new QWidget;
            auto *fields = new QVBoxLayout(form);
            fields->setContentsMargins(0, 0, 0, 0);
            fields->addWidget(new AppField(s(u"name"), {}, form));
            fields->addWidget(new AppField(s(u"phone"), {}, form));
            fields->addWidget(new GoldButton(s(u"save"), form));
            column->addWidget(new FormWidth(form, 440, &window));
            column->addStretch(1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(save(&window, u"form-width-%1-"_s.arg(width) + suffix));
        }
    }
}

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"

/*
 * Tests that bump() raises the data version and calls onDataChanged on every screen still
 * listening, synchronously, once per bump. A screen registers with listenForDataChanges, passing
 * itself as the QObject, so a deleted screen is no longer called. A screen that registers late
 * sees only later bumps.
 */
#include "core/state/data_refresh.h"

#include <QTest>

namespace {

class Screen final : public QObject, public ReloadsOnDataChange
{
public:
    // Registers with itself as the QObject, which lets the refresh drop it once it is destroyed.
    explicit Screen(DataRefresh *refresh) { listenForDataChanges(refresh, this); }

    int reloads = 0;

protected:
    void onDataChanged() override { ++reloads; }
};

} // namespace

class TestDataRefresh final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyBumpReloadsEveryLiveScreenOnce();
    void aScreenGoneAwayNeverReloads();
    void aScreenStartsFromTheCurrentVersion();
};

void TestDataRefresh::everyBumpReloadsEveryLiveScreenOnce()
{
    DataRefresh refresh;
    Screen patients(&refresh);
    Screen accounts(&refresh);

    refresh.bump();
    QCOMPARE(patients.reloads, 1); // synchronously, inside bump
    refresh.bump();
    QCOMPARE(refresh.version(), 2);
    QCOMPARE(patients.reloads, 2);
    QCOMPARE(accounts.reloads, 2);
}

void TestDataRefresh::aScreenGoneAwayNeverReloads()
{
    DataRefresh refresh;
    auto *screen = new Screen(&refresh);
    Screen survivor(&refresh);
    refresh.bump();
    QCOMPARE(screen->reloads, 1);
    delete screen;

    refresh.bump();
    QCOMPARE(survivor.reloads, 2);
}

// Two bumps happen before the screen exists; it reloads only for the third.
void TestDataRefresh::aScreenStartsFromTheCurrentVersion()
{
    DataRefresh refresh;
    refresh.bump();
    refresh.bump();
    Screen late(&refresh);
    QCOMPARE(late.reloads, 0);
    refresh.bump();
    QCOMPARE(late.reloads, 1);
}

QTEST_GUILESS_MAIN(TestDataRefresh)
#include "tst_data_refresh.moc"

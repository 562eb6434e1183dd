/*
 * Runs write, read and remove against the system keychain through KeychainSecretStore. A fresh
 * UUID in the store's name keeps separate runs from sharing entries.
 */
#include "core/auth/secret_store.h"

#include <QCoroTask>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the coroutine finishes, so each step's result is known before the next step starts.
template<typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// The real store is only reached where scripts/test provides a session bus with an unlocked
// keyring; it says so through QUILLARA_KEYRING.
class TestSecretStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemStoreKeepsAndForgets();
};

void TestSecretStore::systemStoreKeepsAndForgets()
{
    if (qEnvironmentVariableIsEmpty("QUILLARA_KEYRING"))
        QSKIP("needs the test keyring of scripts/test (QUILLARA_KEYRING)");

    KeychainSecretStore store(u"Quillara test "_s
                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString key = u"token"_s;

    // The name is new, so reading before any write must report NotFound and not a failure.
    QCOMPARE(run(store.read(key)).status, SecretStore::Status::NotFound);
    QVERIFY(run(store.write(key, u"12|secret-value"_s)));
    const auto found = run(store.read(key));
    QCOMPARE(found.status, SecretStore::Status::Found);
    QCOMPARE(found.value, u"12|secret-value"_s);

    QVERIFY(run(store.remove(key)));
    QCOMPARE(run(store.read(key)).status, SecretStore::Status::NotFound);
    QVERIFY2(run(store.remove(key)), "removing what is not there still succeeds");
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"

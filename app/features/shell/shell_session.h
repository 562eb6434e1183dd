#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

// What the navigation shell reads of the session (the signed-in user's name, the current
// clinic's name, the language and the program's version) and the one thing it does to it:
// sign-out. The program's source is the SessionController; tests publish a source of their own
// in the lookup.
class ShellSession : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellSession)

public:
    struct View
    {
        std::optional<QString> userName; // absent when no user is signed in
        QString clinicName;              // empty when there is no current clinic
        bool isAr = true;
        QString appVersion;
    };

    explicit ShellSession(QObject *parent = nullptr);
    ~ShellSession() override;

    virtual View view() const = 0;
    // Signs out at once, without a question; the router's redirect then leads to the sign-in page.
    virtual void logout() = 0;

    // The source for widgets below the root: a ShellSession published in the lookup, else one
    // over the published SessionController (made once, owned by it); null when neither is there.
    static ShellSession *of(const QWidget *context);

Q_SIGNALS:
    void changed();
};

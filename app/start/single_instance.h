#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One copy of the program per user: the first copy listens on a local
// socket named from "VantixApp" and "VantixMutex" and the user; a later
// copy that reaches it asks it to come to the front and ends. Only a
// successful connection means a copy is running, so the name a crashed copy
// left behind is removed and taken over.
namespace vantix::app {

// The socket of this user: in the user's runtime folder when there is one,
// else in the program's temporary folder under a name carrying the user's id.
QString InstanceServerName();

// What a start's one-copy check found.
enum class InstanceClaim {
    ThisCopy,    // this process is the program's one copy: it now listens
    AnotherCopy, // another copy answered and was asked to come to the front,
                 // or holds the lock while it starts
    Unchecked,   // the check cannot be made: the program runs without it
};

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &serverName = InstanceServerName(), QObject *parent = nullptr);

    // A bare name lies in the program's temporary folder. With the folder of
    // the name missing the check is skipped and nothing is made; when no
    // lock file or socket can be made in it, uncheckedText() says why.
    InstanceClaim claim();
    const QString &serverName() const { return m_name; }
    // Why the check could not be made, naming the folder and its state; ""
    // after any other outcome, and for a missing folder (told where a
    // command needs the folder).
    const QString &uncheckedText() const { return m_uncheckedText; }

signals:
    // Another start of the program asked this copy to come to the front.
    void activationRequested();

private:
    void readRequest();

    InstanceClaim unchecked();

    QString m_name;
    QLocalServer m_server;
    QString m_uncheckedText;
};

} // namespace vantix::app

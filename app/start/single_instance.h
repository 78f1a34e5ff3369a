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

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &serverName = InstanceServerName(), QObject *parent = nullptr);

    // True when this process is the program's one copy (it now listens), or
    // when the folder of the name is missing (the check is then skipped and
    // nothing is made); false when another copy answered and was asked to
    // come to the front, or when the name could not be taken. A bare name
    // lies in the program's temporary folder.
    bool claim();
    const QString &serverName() const { return m_name; }

signals:
    // Another start of the program asked this copy to come to the front.
    void activationRequested();

private:
    void readRequest();

    QString m_name;
    QLocalServer m_server;
};

} // namespace vantix::app

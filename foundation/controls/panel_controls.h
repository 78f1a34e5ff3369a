#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

// The program's panel and label: both report the mouse entering and
// leaving them; the panel can be transparent.
namespace vantix {

class TuvPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit TuvPanel(QWidget *parent = nullptr);

    // A transparent panel draws nothing of its own (colour, bevel,
    // caption): what lies under it on the parent shows through.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor color() const;
    void setColor(const QColor &color);

signals:
    void mouseEnter(vantix::TuvPanel *sender);
    void mouseLeave(vantix::TuvPanel *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_transparent = false;
    QString m_caption;
};

class TuvLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TuvLabel(QWidget *parent = nullptr);
    explicit TuvLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void mouseEnter(vantix::TuvLabel *sender);
    void mouseLeave(vantix::TuvLabel *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace vantix

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

class QIODevice;

// A small XML tree that keeps attributes in the order they were written:
// chip layouts read their attributes in order (an Object's "Block" before
// "Byte", the root rewritten in place), which QDomDocument does not keep.
// Whitespace-only text between elements is dropped on reading; saving
// indents.
namespace vantix::devices {

using XmlAttributes = QList<QPair<QString, QString>>;

struct XmlNode
{
    enum class Kind { Element, Text, CData, Comment, Instruction };
    Kind kind = Kind::Element;
    QString name; // element name or instruction target
    XmlAttributes attributes;
    QString text; // text, comment or instruction data
    std::vector<XmlNode> children;

    bool isElement() const { return kind == Kind::Element; }
    bool isElement(const QString &elementName) const; // names ignoring case
    // The texts of the element's text and CDATA children, in order.
    QString textContent() const;
    // The value of an attribute, names ignoring case; "" when absent.
    QString attribute(const QString &attributeName) const;
    // The child elements of that name (ignoring case), in order.
    std::vector<const XmlNode *> childElements(const QString &elementName) const;
};

struct XmlDocument
{
    QString dtd;
    bool standalone = false;
    std::vector<XmlNode> prolog; // comments and instructions before the root
    std::vector<XmlNode> epilog; // and after it
    XmlNode root;
    bool hasRoot = false;
};

// false with the parser's message (and its line) when not well-formed.
bool ParseXml(const QByteArray &bytes, XmlDocument &document, QString &error);
bool ParseXml(const QString &text, XmlDocument &document, QString &error);
// UTF-8 with its declaration, indented.
QByteArray WriteXml(const XmlDocument &document);
// One node as XML on one line.
QString NodeToXml(const XmlNode &node);

} // namespace vantix::devices

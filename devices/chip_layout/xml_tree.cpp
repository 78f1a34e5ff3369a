/*
 * Parses XML into an XmlNode tree that keeps attribute order, and writes such a tree back out.
 * Both ParseXml overloads hand a QXmlStreamReader to readDocument, which builds the root through a
 * stack of open elements and files comments and instructions outside the root into the prolog or
 * epilog. WriteXml replays the declaration, DTD, prolog, root and epilog through writeNode.
 * NodeToXml uses the same recursive writer for one node, without a declaration.
 */
#include "devices/chip_layout/xml_tree.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vantix::devices {

namespace {

XmlNode leaf(XmlNode::Kind kind, const QString &name, const QString &text)
{
    XmlNode node;
    node.kind = kind;
    node.name = name;
    node.text = text;
    return node;
}

bool readDocument(QXmlStreamReader &reader, XmlDocument &document, QString &error)
{
    // Clears any earlier content first, so a reused document never mixes old and new nodes.
    document = XmlDocument();
    // With namespace processing off, qualifiedName gives element and attribute names with their
    // prefixes exactly as written.
    reader.setNamespaceProcessing(false);
    // These pointers stay valid because a push only goes into the innermost open element's
    // children. Every earlier sibling there is already closed, so a reallocation never moves an
    // element still on this stack, and the root is a member of document and does not move.
    std::vector<XmlNode *> open; // the elements not yet closed, innermost last
    // Nodes inside an element join that element; outside the root they go to the prolog before it
    // or the epilog after it.
    const auto add = [&](XmlNode node) {
        if (!open.empty())
            open.back()->children.push_back(std::move(node));
        else if (document.hasRoot)
            document.epilog.push_back(std::move(node));
        else
            document.prolog.push_back(std::move(node));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            document.standalone = reader.isStandaloneDocument();
            break;
        case QXmlStreamReader::DTD:
            document.dtd = reader.text().toString();
            break;
        case QXmlStreamReader::StartElement: {
            XmlNode element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.attributes.append(
                    {attribute.qualifiedName().toString(), attribute.value().toString()});
            if (open.empty()) {
                document.root = std::move(element);
                document.hasRoot = true;
                open.push_back(&document.root);
            } else {
                open.back()->children.push_back(std::move(element));
                open.push_back(&open.back()->children.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text outside any element and whitespace-only text are dropped, so the indentation
            // that WriteXml adds does not come back as nodes.
            if (!open.empty() && !reader.isWhitespace())
                add(leaf(reader.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text, {},
                         reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            add(leaf(XmlNode::Kind::Comment, {}, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            add(leaf(XmlNode::Kind::Instruction, reader.processingInstructionTarget().toString(),
                     reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
        // A parse error leaves an empty document, never a partial tree, and the message carries
        // the reader's line and column.
        document = XmlDocument();
        return false;
    }
    // A document with only comments or instructions is rejected, although its prolog stays filled.
    if (!document.hasRoot) {
        error = QStringLiteral("no root element");
        return false;
    }
    return true;
}

void writeNode(QXmlStreamWriter &writer, const XmlNode &node)
{
    switch (node.kind) {
    case XmlNode::Kind::Element:
        writer.writeStartElement(node.name);
        for (const auto &[name, value] : node.attributes)
            writer.writeAttribute(name, value);
        for (const XmlNode &child : node.children)
            writeNode(writer, child);
        writer.writeEndElement();
        break;
    case XmlNode::Kind::Text:
        writer.writeCharacters(node.text);
        break;
    case XmlNode::Kind::CData:
        writer.writeCDATA(node.text);
        break;
    case XmlNode::Kind::Comment:
        writer.writeComment(node.text);
        break;
    case XmlNode::Kind::Instruction:
        writer.writeProcessingInstruction(node.name, node.text);
        break;
    }
}

} // namespace

bool XmlNode::isElement(const QString &elementName) const
{
    // Element names compare ignoring case, so "block" matches an element named Block.
    return kind == Kind::Element && name.compare(elementName, Qt::CaseInsensitive) == 0;
}

QString XmlNode::textContent() const
{
    QString out;
    // Only direct text and CDATA children count; text inside nested elements is not collected.
    for (const XmlNode &child : children)
        if (child.kind == Kind::Text || child.kind == Kind::CData)
            out += child.text;
    return out;
}

QString XmlNode::attribute(const QString &attributeName) const
{
    // The first matching attribute wins, and an attribute with an empty value looks the same as an
    // absent one.
    for (const auto &[name, value] : attributes)
        if (name.compare(attributeName, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

std::vector<const XmlNode *> XmlNode::childElements(const QString &elementName) const
{
    // The returned pointers point into children and last only while this node is neither changed
    // nor moved.
    std::vector<const XmlNode *> out;
    for (const XmlNode &child : children)
        if (child.isElement(elementName))
            out.push_back(&child);
    return out;
}

bool ParseXml(const QByteArray &bytes, XmlDocument &document, QString &error)
{
    QXmlStreamReader reader(bytes);
    return readDocument(reader, document, error);
}

bool ParseXml(const QString &text, XmlDocument &document, QString &error)
{
    QXmlStreamReader reader(text);
    return readDocument(reader, document, error);
}

QByteArray WriteXml(const XmlDocument &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // Auto-formatting puts nested elements on their own lines, indented two spaces per level.
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    if (document.standalone)
        writer.writeStartDocument(QStringLiteral("1.0"), true);
    else
        writer.writeStartDocument(QStringLiteral("1.0"));
    if (!document.dtd.isEmpty())
        writer.writeDTD(document.dtd);
    for (const XmlNode &node : document.prolog)
        writeNode(writer, node);
    if (document.hasRoot)
        writeNode(writer, document.root);
    for (const XmlNode &node : document.epilog)
        writeNode(writer, node);
    writer.writeEndDocument();
    return bytes;
}

QString NodeToXml(const XmlNode &node)
{
    QString text;
    // This writer has no start document and no auto-formatting, so the node comes out on one line
    // without a declaration.
    QXmlStreamWriter writer(&text);
    writeNode(writer, node);
    return text;
}

} // namespace vantix::devices

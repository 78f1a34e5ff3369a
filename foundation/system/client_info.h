#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The installation's customer details: read from and written to the
// enciphered customer details file, kept process-wide in ClientInfo.
namespace vantix {

struct TClientInfo
{
    QString Number;
    QString Password;
    QString Company;
    QString Contact;
    QString Address;
    QString ZipCity;
    QString Telephone;
    QString Email;
    QString OrgNr;
    QString Master;
    QString Extra; // property string (TAB-separated name=value items)
    bool HasMagCode = false;
    bool DeliveryAddress = false;
    QStringList FieldList; // line n-1 is field n; empty lines keep their number
    bool Loaded = false;
    QString FileName;
    QString PriceList;
    QString Delivery1;
    QString Delivery2;
    QString Delivery3;
    QString Delivery4;
    QString Delivery5;
    bool MasterSettings = false;
    QString ResellerNo;
    QString StarFields; // TAB list of field numbers marked " *"
    QString DashFields; // TAB list of field numbers marked " -"
};

extern TClientInfo ClientInfo;

bool LoadClientInfo(const QString &fileName);
bool ReadClientInfo(const QString &fileName, TClientInfo &record);
// fileName "" = record.FileName. Refuses a customer number of other than
// 4 or 8 chars with "Felaktigt Kundnr". The file is replaced atomically.
bool SaveClientInfo(const QString &fileName, TClientInfo &record, QString *problem = nullptr);
// Field names of the file ("" = ClientInfo), each followed by TAB.
QString GetClientFieldList(const QString &fileName);
QString GetClientExtraName(int index);
QString GetClientExtraValue(int index);
QString GetClientExtra(const QString &name);
int CountClientExtras();
QString GetClientResellerNo();
QString GetClientAboutText(const QString &key);
QString GetClientIdFromFileName(const QString &fileName);

// The file's plain text and its encipherment (always at least one zero
// byte after the text; reading stops at the first zero byte).
QString BuildClientInfoText(const TClientInfo &record);
QByteArray EncipherClientText(const QByteArray &plain);
QByteArray DecipherClientText(const QByteArray &cipher);

} // namespace vantix

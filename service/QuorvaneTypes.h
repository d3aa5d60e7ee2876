// ConfigurateurZembrel: the message types of the Quorvane web service.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"
#include "soap/Remotable.h"
#include "soap/TypeInfo.h"

#include <QList>
#include <QStringList>

namespace NS_quorvane_plinthor {

/** Document type: a quote (DEV) or an order (CDE). Travels as its name. */
enum typeDocChoice : qint32 {
    DEV = 0,
    CDE = 1,
};

class assistantStruct;

/** Refers to the records without owning them: releasing the array leaves them alive. */
using MyArrayOfAssistantStructType = QList<assistantStruct *>;
/** Travels as "arrayOfString". */
using TStringDynArray = QStringList;

/**
 * Client information of a quote. Optional members are written only through their setter, which also sets
 * their presence flag; only members whose flag is set are sent.
 */
class infoClientStruct : public TRemotable
{
public:
    infoClientStruct();
    ~infoClientStruct() override;

    UnicodeString codeclient;
    UnicodeString categorie;
    const UnicodeString &civilite() const { return m_civilite; }
    void setCivilite(const UnicodeString &value);
    bool civilitePresent() const { return m_civilitePresent; }
    UnicodeString nom;
    const UnicodeString &prenom() const { return m_prenom; }
    void setPrenom(const UnicodeString &value);
    bool prenomPresent() const { return m_prenomPresent; }
    UnicodeString adresse1;
    const UnicodeString &adresse2() const { return m_adresse2; }
    void setAdresse2(const UnicodeString &value);
    bool adresse2Present() const { return m_adresse2Present; }
    UnicodeString cp;
    UnicodeString ville;
    const UnicodeString &tel() const { return m_tel; }
    void setTel(const UnicodeString &value);
    bool telPresent() const { return m_telPresent; }
    const UnicodeString &fax() const { return m_fax; }
    void setFax(const UnicodeString &value);
    bool faxPresent() const { return m_faxPresent; }
    const UnicodeString &mail() const { return m_mail; }
    void setMail(const UnicodeString &value);
    bool mailPresent() const { return m_mailPresent; }
    const UnicodeString &site() const { return m_site; }
    void setSite(const UnicodeString &value);
    bool sitePresent() const { return m_sitePresent; }

    static QList<MemberInfo> memberTable();

private:
    UnicodeString m_civilite;
    bool m_civilitePresent = false;
    UnicodeString m_prenom;
    bool m_prenomPresent = false;
    UnicodeString m_adresse2;
    bool m_adresse2Present = false;
    UnicodeString m_tel;
    bool m_telPresent = false;
    UnicodeString m_fax;
    bool m_faxPresent = false;
    UnicodeString m_mail;
    bool m_mailPresent = false;
    UnicodeString m_site;
    bool m_sitePresent = false;
};

/** Document information of a quote. `type` reads DEV until set, but is sent only once its setter ran. */
class infoDocumentStruct : public TRemotable
{
public:
    infoDocumentStruct();
    ~infoDocumentStruct() override;

    typeDocChoice type() const { return m_type; }
    void setType(typeDocChoice value);
    bool typePresent() const { return m_typePresent; }
    UnicodeString refDoc;
    UnicodeString refChantier;
    UnicodeString dateCreation;

    static QList<MemberInfo> memberTable();

private:
    typeDocChoice m_type = DEV;
    bool m_typePresent = false;
};

/** Request for the configurator page of a product. */
class getUrlProjectStruct : public TRemotable
{
public:
    getUrlProjectStruct();
    ~getUrlProjectStruct() override;

    UnicodeString refProd;
    UnicodeString refFourn;
    const UnicodeString &idPos() const { return m_idPos; }
    void setIdPos(const UnicodeString &value);
    bool idPosPresent() const { return m_idPosPresent; }

    static QList<MemberInfo> memberTable();

private:
    UnicodeString m_idPos;
    bool m_idPosPresent = false;
};

/** Request for the configurators' page. */
class getUrlConfiguratorsStruct : public TRemotable
{
public:
    getUrlConfiguratorsStruct();
    ~getUrlConfiguratorsStruct() override;

    const UnicodeString &idPos() const { return m_idPos; }
    void setIdPos(const UnicodeString &value);
    bool idPosPresent() const { return m_idPosPresent; }

    static QList<MemberInfo> memberTable();

private:
    UnicodeString m_idPos;
    bool m_idPosPresent = false;
};

/** One entry of the assistant list: a product and its supplier. */
class assistantStruct : public TRemotable
{
public:
    assistantStruct();
    ~assistantStruct() override;

    UnicodeString refProd;
    UnicodeString libProd;
    UnicodeString refFourn;
    UnicodeString libFourn;

    static QList<MemberInfo> memberTable();
};

/** The service's fault. `faultcode` is its own number, distinct from the SOAP faultcode of the base. */
class FailureType : public ERemotableException
{
public:
    FailureType();
    ~FailureType() override;

    qint32 faultcode = 0;
    UnicodeString faultstring;
    UnicodeString faultdetail;

    static QList<MemberInfo> memberTable();
};

} // namespace NS_quorvane_plinthor

template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::typeDocChoice>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::MyArrayOfAssistantStructType>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::infoDocumentStruct>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::infoClientStruct>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::getUrlProjectStruct>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::getUrlConfiguratorsStruct>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::assistantStruct>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::FailureType>();
template <> const TypeInfo &typeInfoOf<NS_quorvane_plinthor::TStringDynArray>();

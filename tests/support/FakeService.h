// ConfigurateurZembrel tests: the web service in the process, each operation answered by a function of the test.
// SPDX-License-Identifier: MIT
#pragma once

#include "service/quorvane_plinthor.h"

#include <QStringList>

#include <functional>

/**
 * Records every call by its operation's name and counts its references. An operation whose function is left
 * empty answers an empty result: no token, false, an empty address or list.
 */
class FakeService : public NS_quorvane_plinthor::QuorvanePortType
{
public:
    // One slot per operation, under the operation's own name. A slot is read at each call, so a
    // test may replace a function between two calls and so change the answer halfway through a
    // session.
    struct Answers
    {
        // The functions take their strings by reference although the operations take them by
        // value: the references point at the operation's own parameters and end with the call, so
        // a lambda that stores one must store a copy.
        std::function<UnicodeString(
            const UnicodeString &loginR, const UnicodeString &loginU, const UnicodeString &passU)>
            authenticatePlinthor;
        std::function<NS_quorvane_plinthor::MyArrayOfAssistantStructType(const UnicodeString &session)>
            getListAssistant;
        std::function<bool(const UnicodeString &session)> createDocument;
        // Receives the caller's own pointer, unchecked; a function that reads through it has to
        // allow for null if the caller may pass it.
        std::function<bool(const UnicodeString &session, const NS_quorvane_plinthor::infoClientStruct *data)>
            setInfoClient;
        std::function<bool(const UnicodeString &session, const NS_quorvane_plinthor::infoDocumentStruct *data)>
            setInfoDocument;
        std::function<UnicodeString(
            const UnicodeString &session, const NS_quorvane_plinthor::getUrlProjectStruct *data)>
            getUrlProject;
        std::function<UnicodeString(
            const UnicodeString &session, const NS_quorvane_plinthor::getUrlConfiguratorsStruct *data)>
            getUrlConfigurators;
        std::function<UnicodeString(const UnicodeString &session)> save;
        std::function<bool(const UnicodeString &session, const UnicodeString &refQuorvane)> open;
        std::function<UnicodeString(const UnicodeString &session, const UnicodeString &refQuorvane)>
            getDataConfigurator;
        std::function<NS_quorvane_plinthor::TStringDynArray(
            const UnicodeString &session, const UnicodeString &refQuorvane)>
            generateUrlPdf;
    };
    // Functions set here often capture a test's local variables by reference; those must then live
    // as long as calls can still arrive.
    Answers on;
    // One list for all operations, so it shows their order as well as their number: two saves give
    // two entries. It is not emptied here; a test interested in a later stage clears it or
    // remembers its size.
    QStringList calls;
    // Starts at 0, with no reference counted for the creator. It is back at 0 once each AddRef has
    // been matched by a Release, which lets a test detect a reference that is still held.
    int references = 0;

    void AddRef() override { ++references; }
    // Reaching 0 deletes nothing: whoever created the object owns it, so it may be a local
    // variable or a member. It must outlive the last holder, whose Release still writes to it.
    void Release() override { --references; }

    UnicodeString authenticatePlinthor(
        const UnicodeString loginR, const UnicodeString loginU, const UnicodeString passU) override;
    NS_quorvane_plinthor::MyArrayOfAssistantStructType getListAssistant(const UnicodeString session) override;
    bool createDocument(const UnicodeString session) override;
    bool setInfoClient(const UnicodeString session, const NS_quorvane_plinthor::infoClientStruct *data) override;
    bool setInfoDocument(const UnicodeString session, const NS_quorvane_plinthor::infoDocumentStruct *data) override;
    UnicodeString getUrlProject(
        const UnicodeString session, const NS_quorvane_plinthor::getUrlProjectStruct *data) override;
    UnicodeString getUrlConfigurators(
        const UnicodeString session, const NS_quorvane_plinthor::getUrlConfiguratorsStruct *data) override;
    UnicodeString save(const UnicodeString session) override;
    bool open(const UnicodeString session, const UnicodeString refQuorvane) override;
    UnicodeString getDataConfigurator(const UnicodeString session, const UnicodeString refQuorvane) override;
    NS_quorvane_plinthor::TStringDynArray generateUrlPdf(
        const UnicodeString session, const UnicodeString refQuorvane) override;
};

// ConfigurateurZembrel tests: the web service in the process, each operation answered by a function of the test.
// SPDX-License-Identifier: MIT
#include "tests/support/FakeService.h"

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The operation's answer function, or the empty result of its type.
template <class Result, class Function, class... Arguments>
Result answer(QStringList &calls, const QString &operation, const Function &function, const Arguments &...arguments)
{
    // Recorded before the function runs, so the call is listed even when the function throws, and
    // the function can find its own call at the end of the list.
    calls.append(operation);
    // An empty std::function tests false and would throw if called. Result() is value-initialised,
    // which makes a bool false.
    return function ? function(arguments...) : Result();
}

} // namespace

UnicodeString FakeService::authenticatePlinthor(
    const UnicodeString loginR, const UnicodeString loginU, const UnicodeString passU)
{
    // Only the result type is spelled out, since it cannot be deduced from the arguments. The
    // string passed here is what a test compares with in `calls`, so it must match the operation's
    // name exactly.
    return answer<UnicodeString>(calls, u"authenticatePlinthor"_s, on.authenticatePlinthor, loginR, loginU, passU);
}

MyArrayOfAssistantStructType FakeService::getListAssistant(const UnicodeString session)
{
    return answer<MyArrayOfAssistantStructType>(calls, u"getListAssistant"_s, on.getListAssistant, session);
}

bool FakeService::createDocument(const UnicodeString session)
{
    return answer<bool>(calls, u"createDocument"_s, on.createDocument, session);
}

bool FakeService::setInfoClient(const UnicodeString session, const infoClientStruct *data)
{
    // The pointer goes on as it came, null included. Nothing is copied or kept, so a test that
    // checks the data after the call must copy what it needs inside its function.
    return answer<bool>(calls, u"setInfoClient"_s, on.setInfoClient, session, data);
}

bool FakeService::setInfoDocument(const UnicodeString session, const infoDocumentStruct *data)
{
    return answer<bool>(calls, u"setInfoDocument"_s, on.setInfoDocument, session, data);
}

UnicodeString FakeService::getUrlProject(const UnicodeString session, const getUrlProjectStruct *data)
{
    return answer<UnicodeString>(calls, u"getUrlProject"_s, on.getUrlProject, session, data);
}

UnicodeString FakeService::getUrlConfigurators(const UnicodeString session, const getUrlConfiguratorsStruct *data)
{
    return answer<UnicodeString>(calls, u"getUrlConfigurators"_s, on.getUrlConfigurators, session, data);
}

UnicodeString FakeService::save(const UnicodeString session)
{
    return answer<UnicodeString>(calls, u"save"_s, on.save, session);
}

bool FakeService::open(const UnicodeString session, const UnicodeString refQuorvane)
{
    // The reference is not looked at here: without a function, false is the answer for every
    // quote.
    return answer<bool>(calls, u"open"_s, on.open, session, refQuorvane);
}

UnicodeString FakeService::getDataConfigurator(const UnicodeString session, const UnicodeString refQuorvane)
{
    return answer<UnicodeString>(calls, u"getDataConfigurator"_s, on.getDataConfigurator, session, refQuorvane);
}

TStringDynArray FakeService::generateUrlPdf(const UnicodeString session, const UnicodeString refQuorvane)
{
    // Without a function the list has no elements, so a test that needs an address must supply
    // one.
    return answer<TStringDynArray>(calls, u"generateUrlPdf"_s, on.generateUrlPdf, session, refQuorvane);
}

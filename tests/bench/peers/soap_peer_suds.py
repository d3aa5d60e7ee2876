# ConfigurateurZembrel benchmark: Python's suds (Debian package python3-suds) doing what the connector does, one run
# per process. Run it with the system's Python, which has that package.
# Usage: python3 soap_peer_suds.py session WSDL_URL | python3 soap_peer_suds.py retrieve WSDL_URL FILE
# Prints "calls_ms <milliseconds>" for the timed part, as bench_soap_session does.
# SPDX-License-Identifier: MIT
import sys
import time


def fail(what):
    sys.stderr.write("soap_peer_suds.py: %s\n" % what)
    sys.exit(1)


def session_start(wsdl):
    # Imported inside the timed part: loading the library is part of what this client costs, as linking Qt is
    # part of what the connector costs. The WSDL cache is suds's default one.
    from suds.client import Client

    client = Client(wsdl)
    service = client.service
    session = service.authenticatePlinthor("DEMO", "demo", "demo")
    if not service.createDocument(session):
        fail("createDocument answered false")
    document = client.factory.create("ns1:infoDocumentStruct")
    document.type = "DEV"
    document.refDoc = ""
    document.refChantier = ""
    document.dateCreation = ""
    if not service.setInfoDocument(session, document):
        fail("setInfoDocument answered false")
    customer = client.factory.create("ns1:infoClientStruct")
    for name in ("codeclient", "categorie", "civilite", "prenom", "adresse1", "cp", "ville"):
        setattr(customer, name, "")
    customer.nom = "plinthor"
    if not service.setInfoClient(session, customer):
        fail("setInfoClient answered false")
    project = client.factory.create("ns1:getUrlProjectStruct")
    project.refProd = "PORTE_GAR"
    project.refFourn = "ZEMBREL44"
    project.idPos = ""
    url = service.getUrlProject(session, project)
    if not str(url).startswith("http://"):
        fail("getUrlProject gave no address")
    return service, session


def main(argv):
    if len(argv) < 3 or argv[1] not in ("session", "retrieve") or (argv[1] == "retrieve") != (len(argv) == 4):
        sys.stderr.write("usage: soap_peer_suds.py session WSDL_URL | retrieve WSDL_URL FILE\n")
        return 2
    if argv[1] == "session":
        start = time.perf_counter_ns()
        session_start(argv[2])
        print("calls_ms %.3f" % ((time.perf_counter_ns() - start) / 1e6))
        return 0
    service, session = session_start(argv[2])
    start = time.perf_counter_ns()
    reference = service.save(session)
    if not reference:
        fail("save gave no reference")
    xml = service.getDataConfigurator(session, reference)
    if not xml:
        fail("getDataConfigurator gave no quote")
    # The hand-off file as the connector writes it: the text and CR LF, in UTF-8.
    with open(argv[3], "w", encoding="utf-8", newline="") as handoff:
        handoff.write(str(xml))
        handoff.write("\r\n")
    print("calls_ms %.3f" % ((time.perf_counter_ns() - start) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

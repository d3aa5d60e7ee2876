<?php
// ConfigurateurZembrel benchmark: PHP's SoapClient in WSDL mode doing what the connector does, one run per process.
// Usage: php soap_peer.php session WSDL_URL | retrieve WSDL_URL FILE | reopen WSDL_URL REFERENCE
// Prints "calls_ms <milliseconds>" for the timed part, as bench_soap_session does.
// SPDX-License-Identifier: MIT

if ($argc < 3 || !in_array($argv[1], ['session', 'retrieve', 'reopen'], true) || ($argv[1] !== 'session') !== ($argc === 4)) {
    fwrite(STDERR, "usage: php soap_peer.php session WSDL_URL | retrieve WSDL_URL FILE | reopen WSDL_URL REFERENCE\n");
    exit(2);
}
if (!extension_loaded('soap')) {
    fwrite(STDERR, "the soap extension of PHP is missing (Debian package php-soap)\n");
    exit(3);
}

function fail($what)
{
    fwrite(STDERR, "soap_peer.php: $what\n");
    exit(1);
}

// The records as the connector fills them; the WSDL cache is PHP's default one.
function start_session($wsdl)
{
    $client = new SoapClient($wsdl, ['exceptions' => true]);
    $session = $client->authenticatePlinthor('DEMO', 'demo', 'demo');
    if (!$client->createDocument($session)) fail('createDocument answered false');
    if (!$client->setInfoDocument($session, ['type' => 'DEV', 'refDoc' => '', 'refChantier' => '', 'dateCreation' => '']))
        fail('setInfoDocument answered false');
    if (!$client->setInfoClient($session, ['codeclient' => '', 'categorie' => '', 'civilite' => '', 'nom' => 'plinthor',
        'prenom' => '', 'adresse1' => '', 'cp' => '', 'ville' => '']))
        fail('setInfoClient answered false');
    $url = $client->getUrlProject($session, ['refProd' => 'PORTE_GAR', 'refFourn' => 'ZEMBREL44', 'idPos' => '']);
    if (strncmp($url, 'http://', 7) !== 0) fail('getUrlProject gave no address');
    return [$client, $session];
}

if ($argv[1] === 'session') {
    $start = hrtime(true);
    start_session($argv[2]);
    printf("calls_ms %.3f\n", (hrtime(true) - $start) / 1e6);
    exit(0);
}

// The reopen check of zembrel-diag: login, open, the configurator page.
if ($argv[1] === 'reopen') {
    $start = hrtime(true);
    $client = new SoapClient($argv[2], ['exceptions' => true]);
    $session = $client->authenticatePlinthor('DEMO', 'demo', 'demo');
    if (!$client->open($session, $argv[3])) fail('open answered false');
    $url = $client->getUrlProject($session, ['refProd' => 'PORTE_GAR', 'refFourn' => 'ZEMBREL44', 'idPos' => '']);
    if (strncmp($url, 'http://', 7) !== 0) fail('getUrlProject gave no address');
    printf("calls_ms %.3f\n", (hrtime(true) - $start) / 1e6);
    exit(0);
}

[$client, $session] = start_session($argv[2]);
$start = hrtime(true);
$reference = $client->save($session);
if ($reference === '') fail('save gave no reference');
$xml = $client->getDataConfigurator($session, $reference);
if ($xml === '') fail('getDataConfigurator gave no quote');
// The hand-off file as the connector writes it: the text and CR LF.
if (file_put_contents($argv[3], [$xml, "\r\n"]) === false) fail('cannot write the hand-off file');
printf("calls_ms %.3f\n", (hrtime(true) - $start) / 1e6);

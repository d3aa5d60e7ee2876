<?php
// ConfigurateurZembrel tests: PHP's SoapClient, in WSDL mode, runs the connector's two sequences against the local
// platform and prints what it decoded as JSON. An independent SOAP stack: what it understands, another client will.
// SPDX-License-Identifier: MIT
// Usage: php sequences.php WSDL_URL

if ($argc !== 2) {
    fwrite(STDERR, "usage: php sequences.php WSDL_URL\n");
    exit(2);
}
if (!extension_loaded('soap')) {
    fwrite(STDERR, "the soap extension of PHP is missing (Debian package php-soap)\n");
    exit(3);
}

$client = new SoapClient($argv[1], [
    'cache_wsdl' => WSDL_CACHE_NONE,
    'exceptions' => true,
    'trace' => true,
    'features' => SOAP_SINGLE_ELEMENT_ARRAYS,
    'connection_timeout' => 30,
]);

function fault_of(callable $call)
{
    try {
        $call();
        return null;
    } catch (SoapFault $fault) {
        $detail = null;
        if (isset($fault->detail->FailureType)) {
            $failure = $fault->detail->FailureType;
            // In WSDL mode PHP hands a typed detail over as a SoapVar around the decoded record.
            $typeName = null;
            if ($failure instanceof SoapVar) {
                $typeName = '{' . $failure->enc_ns . '}' . $failure->enc_stype;
                $failure = $failure->enc_value;
            }
            $detail = [
                'faultcode' => $failure->faultcode,
                'faultstring' => $failure->faultstring,
                'faultdetail' => $failure->faultdetail,
                'type' => $typeName,
            ];
        }
        return ['faultcode' => $fault->faultcode, 'faultstring' => $fault->faultstring, 'FailureType' => $detail];
    }
}

$out = [];

// Create mode, the records as the connector fills them.
$session = $client->authenticatePlinthor('DEMO', 'demo', 'demo');
$create = ['session' => $session];
$create['createDocument'] = $client->createDocument($session);
$create['setInfoDocument'] = $client->setInfoDocument($session,
    ['type' => 'DEV', 'refDoc' => '', 'refChantier' => '', 'dateCreation' => '']);
$create['setInfoClient'] = $client->setInfoClient($session, [
    'codeclient' => '', 'categorie' => '', 'civilite' => '', 'nom' => 'plinthor', 'prenom' => '',
    'adresse1' => '', 'cp' => '', 'ville' => '',
]);
$create['getUrlProject'] = $client->getUrlProject($session,
    ['refProd' => 'PORTE_GAR', 'refFourn' => 'ZEMBREL44', 'idPos' => '12']);
$create['save'] = $client->save($session);
$create['getDataConfigurator'] = $client->getDataConfigurator($session, $create['save']);
$out['create'] = $create;

// Reopen mode.
$session2 = $client->authenticatePlinthor('DEMO', 'demo', 'demo');
$reopen = ['session' => $session2];
$reopen['open'] = $client->open($session2, $create['save']);
$reopen['getUrlProject'] = $client->getUrlProject($session2,
    ['refProd' => 'PORTE_GAR', 'refFourn' => 'ZEMBREL44', 'idPos' => '']);
$reopen['save'] = $client->save($session2);
$reopen['getDataConfigurator'] = $client->getDataConfigurator($session2, $reopen['save']);
$reopen['openUnknown'] = $client->open($session2, 'DEV-999999');
$out['reopen'] = $reopen;

// The three operations the connector never calls.
$assistants = $client->getListAssistant($session2);
$out['getListAssistant'] = array_map(fn($a) => (array)$a, $assistants);
$out['getUrlConfigurators'] = $client->getUrlConfigurators($session2, ['idPos' => '5']);
$out['generateUrlPdf'] = $client->generateUrlPdf($session2, $create['save']);

// Faults, with their FailureType detail decoded through the description.
$out['wrongPassword'] = fault_of(fn() => $client->authenticatePlinthor('DEMO', 'demo', 'faux'));
$out['unknownSession'] = fault_of(fn() => $client->save('inconnue'));

echo json_encode($out, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_PRETTY_PRINT), "\n";

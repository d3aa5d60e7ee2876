<?php
// ConfigurateurZembrel interop tests: PHP's own SOAP server on the contract's WSDL, run under `php -S`.
// Every call appends what PHP decoded to calls.jsonl beside this script, so the test can check that an
// absent member stayed absent, an empty one became "" and nothing was misread.
// SPDX-License-Identifier: MIT

function record_call(string $operation, array $args): void
{
    $decoded = [];
    foreach ($args as $name => $value) {
        $decoded[$name] = is_object($value) ? ['members' => get_object_vars($value)] : $value;
    }
    file_put_contents(__DIR__ . '/calls.jsonl', json_encode(['op' => $operation, 'args' => $decoded]) . "\n",
                      FILE_APPEND | LOCK_EX);
}

class Plinthor
{
    public function authenticatePlinthor($loginR, $loginU, $passU)
    {
        record_call('authenticatePlinthor', compact('loginR', 'loginU', 'passU'));
        if ($passU !== 'secret') {
            $detail = new stdClass();
            $detail->faultcode = 12;
            $detail->faultstring = 'Identifiants refusés';
            $detail->faultdetail = "compte $loginR";
            throw new SoapFault('Server', 'Connexion refusée', null, $detail, 'FailureType');
        }
        return 'jeton-php';
    }
    public function getListAssistant($session) { record_call('getListAssistant', compact('session')); return []; }
    public function createDocument($session) { record_call('createDocument', compact('session')); return true; }
    public function setInfoClient($session, $data)
    {
        record_call('setInfoClient', compact('session', 'data'));
        return true;
    }
    public function setInfoDocument($session, $data)
    {
        record_call('setInfoDocument', compact('session', 'data'));
        return false;
    }
    public function getUrlProject($session, $data)
    {
        record_call('getUrlProject', compact('session', 'data'));
        return "http://127.0.0.1/configurateur?produit={$data->refProd}&é=1";
    }
    public function getUrlConfigurators($session, $data) { record_call('getUrlConfigurators', compact('session', 'data')); return ''; }
    public function save($session)
    {
        record_call('save', compact('session'));
        if ($session === 'sans-detail') {
            throw new SoapFault('Server', 'Erreur interne du serveur');
        }
        return 'DEV-000123';
    }
    public function open($session, $refQuorvane) { record_call('open', compact('session', 'refQuorvane')); return true; }
    public function getDataConfigurator($session, $refQuorvane)
    {
        record_call('getDataConfigurator', compact('session', 'refQuorvane'));
        return "<?xml version=\"1.0\"?>\r\n<devis ref=\"$refQuorvane\"><porte>Crème &amp; gris</porte></devis>";
    }
    public function generateUrlPdf($session, $refQuorvane) { record_call('generateUrlPdf', compact('session', 'refQuorvane')); return ['a.pdf', 'b.pdf']; }
}

$server = new SoapServer(__DIR__ . '/service.wsdl', ['cache_wsdl' => WSDL_CACHE_NONE, 'encoding' => 'UTF-8']);
$server->setClass('Plinthor');
$server->handle();

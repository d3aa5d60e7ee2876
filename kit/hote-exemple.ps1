<#
.SYNOPSIS
    Exemple de logiciel hôte : démarre ConfigurateurZembrel, attend sa fin et lit le devis récupéré.

.DESCRIPTION
    Les étapes que le logiciel de devis doit suivre, dans l'ordre :
      1. supprimer l'ancien fichier de retour : le connecteur n'y touche pas quand rien n'est récupéré ;
      2. démarrer le connecteur avec les deux chemins et attendre sa fin (son code de sortie est toujours 0) ;
      3. un fichier de retour absent veut dire que rien n'a été récupéré (annulation, erreur) ;
      4. un fichier présent est le devis entier : le lire dans la page de codes ANSI de Windows, puis analyser
         le texte obtenu. Sa déclaration XML annonce encoding="UTF-8" alors que ses octets sont en ANSI
         (Windows-1252 sur un Windows français) : donné tel quel à un analyseur XML (XmlDocument.Load, [xml]
         sur un Get-Content de PowerShell 7), il échoue au premier accent ou le déforme.

    Codes de sortie de cet exemple : 0 un devis a été récupéré ; 1 rien n'a été récupéré ; 2 le fichier de
    retour n'est pas un devis lisible ; 3 le connecteur n'a pas pu être démarré.

.EXAMPLE
    powershell -NoProfile -ExecutionPolicy Bypass -File hote-exemple.ps1 -Configuration C:\Devis\devis.ini
#>
param(
    # Le fichier de configuration que le logiciel de devis a écrit (voir exemple.ini).
    [string]$Configuration = (Join-Path $PSScriptRoot 'exemple.ini'),
    # Le fichier de retour : le connecteur y écrit le devis.
    [string]$Retour = (Join-Path ([System.IO.Path]::GetTempPath()) 'zembrel-retour.xml'),
    # Le connecteur, dans le dossier au-dessus de ce kit.
    [string]$Connecteur = (Join-Path (Split-Path $PSScriptRoot -Parent) 'ConfigurateurZembrel.exe')
)
$ErrorActionPreference = 'Stop'

# 1. Un fichier de retour resté d'un démarrage précédent passerait pour le devis de celui-ci.
if (Test-Path -LiteralPath $Retour) {
    Remove-Item -LiteralPath $Retour -Force
}

# 2. Les deux chemins entre guillemets : Start-Process les joint par des espaces sans les protéger.
#    Attendre le processus lui-même (WaitForExit) : Start-Process -Wait attendrait aussi ses descendants, dont le
#    navigateur que le connecteur a pu démarrer pour la page du configurateur.
try {
    $connecteur = Start-Process -FilePath $Connecteur -ArgumentList ('"{0}" "{1}"' -f $Retour, $Configuration) -PassThru
} catch {
    Write-Output "Le connecteur « $Connecteur » n'a pas pu être démarré : $($_.Exception.Message)"
    exit 3
}
$connecteur.WaitForExit()

# 3. Le code de sortie ne dit rien : seul le fichier compte.
if (-not (Test-Path -LiteralPath $Retour)) {
    Write-Output 'Annulé : aucun devis récupéré.'
    exit 1
}

# 4. La page de codes ANSI du système, celle dans laquelle le connecteur a écrit : Encoding.Default ne convient
#    pas, c'est l'ANSI sous Windows PowerShell 5.1 mais l'UTF-8 sous PowerShell 7. PowerShell 7 ne connaît
#    Windows-1252 qu'avec le fournisseur des pages de codes.
$pageDeCodes = [int](Get-ItemProperty -LiteralPath 'HKLM:\SYSTEM\CurrentControlSet\Control\Nls\CodePage').ACP
if ($PSVersionTable.PSEdition -eq 'Core') {
    [System.Text.Encoding]::RegisterProvider([System.Text.CodePagesEncodingProvider]::Instance)
}
$texte = [System.Text.Encoding]::GetEncoding($pageDeCodes).GetString([System.IO.File]::ReadAllBytes($Retour))

# Analysé depuis une chaîne déjà décodée, le document n'applique pas sa déclaration encoding="UTF-8".
$document = New-Object System.Xml.XmlDocument
$document.XmlResolver = $null
try {
    $document.LoadXml($texte)
} catch {
    Write-Output "Le fichier de retour « $Retour » n'est pas un devis lisible : $($_.Exception.Message)"
    exit 2
}

$devis = $document.DocumentElement
Write-Output ('Devis récupéré : référence {0}, type {1}.' -f $devis.GetAttribute('reference'), $devis.GetAttribute('type'))

# Le fichier présent ne dit pas que l'utilisateur a enregistré une configuration : sans « Enregistrer la
# configuration » dans la page, ou après « Erreur lors de l'initialisation du configurateur », le devis est
# celui par défaut. Le devis de la plateforme le dit dans l'attribut etat de son élément configuration.
$configuration = $devis.SelectSingleNode('configuration')
if ($null -eq $configuration) {
    Write-Output 'Aucune configuration dans le devis : le configurateur n''a pas été ouvert pour ce devis.'
    exit 0
}
switch ($configuration.GetAttribute('etat')) {
    'enregistree' { Write-Output 'Configuration enregistrée par l''utilisateur.' }
    'par-defaut' { Write-Output 'Configuration par défaut : « Enregistrer la configuration » n''a pas été cliqué.' }
    default { Write-Output ('État de la configuration inconnu : « {0} ».' -f $configuration.GetAttribute('etat')) }
}
foreach ($option in $configuration.SelectNodes('option')) {
    Write-Output ('  {0} : {1}' -f $option.GetAttribute('libelle'), $option.InnerText)
}
$total = $devis.SelectSingleNode('prix/totalTTC')
if ($null -ne $total) {
    Write-Output ('Total TTC : {0} {1}' -f $total.InnerText, $devis.SelectSingleNode('prix').GetAttribute('devise'))
}
exit 0

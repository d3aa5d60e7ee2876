// Exemple de logiciel hôte, suite de hote-exemple.cmd : lit le fichier de retour de ConfigurateurZembrel comme le
// logiciel de devis doit le lire. Windows Script Host (cscript) et MSXML font partie de Windows : ni PowerShell
// ni autre programme n'est nécessaire.
//
//     cscript //nologo lire-retour.js <fichier de retour>
//
// Codes de sortie : 0 un devis a été récupéré ; 1 rien n'a été récupéré ; 2 le fichier de retour n'est pas un
// devis lisible. (Ce fichier est en Windows-1252, la page de codes dans laquelle Windows Script Host le lit.)

var fichiers = new ActiveXObject("Scripting.FileSystemObject");
var retour = WScript.Arguments(0);

// Le code de sortie du connecteur ne dit rien : seul le fichier compte.
if (!fichiers.FileExists(retour)) {
    WScript.Echo("Annulé : aucun devis récupéré.");
    WScript.Quit(1);
}

// Le fichier est dans la page de codes ANSI du système : OpenTextFile le lit ainsi (dernier argument 0,
// « TristateFalse »).
var flux = fichiers.OpenTextFile(retour, 1, false, 0);
var texte = flux.AtEndOfStream ? "" : flux.ReadAll();
flux.Close();

// La déclaration XML annonce encoding="UTF-8" alors que les octets étaient en ANSI : le texte est maintenant
// décodé, la déclaration ne le décrit plus et n'est pas donnée à l'analyseur. (Document.load sur le fichier
// lui-même suivrait la déclaration et échouerait au premier accent.)
texte = texte.replace(/^\s*<\?xml[^?]*\?>/, "");
var document = new ActiveXObject("Msxml2.DOMDocument.6.0");
document.async = false;
document.resolveExternals = false;
if (!document.loadXML(texte)) {
    WScript.Echo("Le fichier de retour « " + retour + " » n'est pas un devis lisible : " + document.parseError.reason);
    WScript.Quit(2);
}

var devis = document.documentElement;
WScript.Echo("Devis récupéré : référence " + devis.getAttribute("reference") + ", type " + devis.getAttribute("type") + ".");

// Le fichier présent ne dit pas que l'utilisateur a enregistré une configuration : sans « Enregistrer la
// configuration » dans la page, ou après « Erreur lors de l'initialisation du configurateur », le devis est celui
// par défaut. Le devis de la plateforme le dit dans l'attribut etat de son élément configuration.
var configuration = devis.selectSingleNode("configuration");
if (configuration === null) {
    WScript.Echo("Aucune configuration dans le devis : le configurateur n'a pas été ouvert pour ce devis.");
    WScript.Quit(0);
}
var etat = configuration.getAttribute("etat");
if (etat === "enregistree")
    WScript.Echo("Configuration enregistrée par l'utilisateur.");
else if (etat === "par-defaut")
    WScript.Echo("Configuration par défaut : « Enregistrer la configuration » n'a pas été cliqué.");
else
    WScript.Echo("État de la configuration inconnu : « " + etat + " ».");
var options = configuration.selectNodes("option");
for (var i = 0; i < options.length; ++i)
    WScript.Echo("  " + options.item(i).getAttribute("libelle") + " : " + options.item(i).text);
var total = devis.selectSingleNode("prix/totalTTC");
if (total !== null)
    WScript.Echo("Total TTC : " + total.text + " " + devis.selectSingleNode("prix").getAttribute("devise"));
WScript.Quit(0);

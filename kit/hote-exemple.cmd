@echo off
rem Exemple de logiciel hôte en fichier de commandes : démarre ConfigurateurZembrel, attend sa fin et lit le devis
rem récupéré avec lire-retour.js (Windows Script Host et MSXML, présents dans Windows).
rem
rem     hote-exemple.cmd [fichier de configuration] [fichier de retour]
rem
rem Par défaut : exemple.ini de ce dossier et zembrel-retour.xml dans le dossier temporaire. Codes de sortie :
rem 0 un devis a été récupéré ; 1 rien n'a été récupéré ; 2 le fichier de retour n'est pas un devis lisible ;
rem 3 le connecteur n'a pas pu être démarré.
setlocal
set "KIT=%~dp0"
set "CONNECTEUR=%KIT%..\ConfigurateurZembrel.exe"
set "CONFIGURATION=%~1"
if not defined CONFIGURATION set "CONFIGURATION=%KIT%exemple.ini"
set "RETOUR=%~2"
if not defined RETOUR set "RETOUR=%TEMP%\zembrel-retour.xml"

if not exist "%CONNECTEUR%" (
    echo Connecteur introuvable au chemin "%CONNECTEUR%".
    exit /b 3
)

rem 1. Un fichier de retour resté d'un démarrage précédent passerait pour le devis de celui-ci.
if exist "%RETOUR%" del /f /q "%RETOUR%"
if exist "%RETOUR%" (
    echo Impossible de supprimer l'ancien fichier de retour "%RETOUR%".
    exit /b 3
)

rem 2. start /wait attend la fin du connecteur, un programme à fenêtre (sans start, cmd ne l'attendrait pas), et
rem    non celle du navigateur qu'il ouvre. Le premier argument de start, "", est le titre de la fenêtre.
start "" /wait "%CONNECTEUR%" "%RETOUR%" "%CONFIGURATION%"

rem 3. et 4. Le code de sortie du connecteur est toujours 0 : lire-retour.js regarde le fichier.
cscript //nologo "%KIT%lire-retour.js" "%RETOUR%"
exit /b %ERRORLEVEL%

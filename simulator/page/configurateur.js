// ConfigurateurZembrel local platform: price of the configurator page, recomputed at every change.
// SPDX-License-Identifier: MIT
// The tariff comes from the page itself and the arithmetic is the platform's own (integer cents, surface rounded
// half up), so the price shown is the price that the quote will hold.
'use strict';
(function () {
    const tarifs = JSON.parse(document.getElementById('tarifs').textContent);
    const formulaire = document.getElementById('formulaire');
    const bouton = document.getElementById('enregistrer');
    const sansDevis = document.getElementById('sans-devis') !== null;
    const champ = (id) => document.getElementById(id);

    function choix(liste, id, libelle, erreurs) {
        const trouve = liste.find((c) => c.code === champ(id).value);
        if (!trouve) erreurs.push(libelle + ' : choix inconnu.');
        return trouve;
    }

    function entier(id, min, max, libelle, erreurs) {
        const texte = champ(id).value.trim();
        const n = /^\d+$/.test(texte) ? Number(texte) : NaN;
        if (Number.isNaN(n) || n < min || n > max) {
            erreurs.push(libelle + ' : un nombre entier de ' + min + ' à ' + max + ' est attendu.');
            return null;
        }
        return n;
    }

    function euros(centimes) {
        const unites = Math.floor(centimes / 100).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u00a0');
        return unites + ',' + String(centimes % 100).padStart(2, '0') + '\u00a0€';
    }

    function calculer() {
        const erreurs = [];
        const modele = choix(tarifs.modeles, 'modele', 'Modèle', erreurs);
        const largeur = entier('largeur', tarifs.largeurMin, tarifs.largeurMax, 'Largeur', erreurs);
        const hauteur = entier('hauteur', tarifs.hauteurMin, tarifs.hauteurMax, 'Hauteur', erreurs);
        const coloris = choix(tarifs.coloris, 'coloris', 'Coloris', erreurs);
        const moteur = choix(tarifs.motorisations, 'motorisation', 'Motorisation', erreurs);
        const hublots = entier('hublots', 0, tarifs.hublotsMax, 'Hublots', erreurs);
        const quantite = entier('quantite', tarifs.quantiteMin, tarifs.quantiteMax, 'Quantité', erreurs);
        if (erreurs.length > 0) {
            champ('prix-unitaire').textContent = '—';
            champ('prix').textContent = '—';
            champ('erreurs').textContent = erreurs.join(' ');
            bouton.disabled = true;
            return;
        }
        const surface = Math.floor((largeur * hauteur * modele.prixM2 + 500000) / 1000000);
        const unitaire = modele.prix + surface + coloris.prix + moteur.prix + hublots * tarifs.prixHublot;
        champ('prix-unitaire').textContent = euros(unitaire);
        champ('prix').textContent = euros(unitaire * quantite);
        champ('erreurs').textContent = '';
        bouton.disabled = sansDevis;
    }

    formulaire.addEventListener('input', calculer);
    formulaire.addEventListener('change', calculer);
    calculer();
})();

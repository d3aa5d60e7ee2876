// ConfigurateurZembrel: the reading step of kit/hote-exemple.ps1, its .NET calls one for one, for a machine where
// PowerShell cannot run (Debian packages none, and it does not run under Wine): the hand-off file decoded in the
// ANSI code page then parsed as a string, which must succeed, and the same file handed to XmlDocument.Load, which
// must fail, since its declaration says UTF-8. Prints the lines that the sample prints for a saved configuration.
//     mono hote_dotnet.exe HAND-OFF-FILE CODE-PAGE
// SPDX-License-Identifier: MIT
using System;
using System.IO;
using System.Text;
using System.Xml;

static class HoteDotNet
{
    static int Main(string[] args)
    {
        string retour = args[0];
        int pageDeCodes = int.Parse(args[1]);

        // As the sample: [System.Text.Encoding]::GetEncoding($pageDeCodes).GetString([System.IO.File]::ReadAllBytes(...))
        string texte = Encoding.GetEncoding(pageDeCodes).GetString(File.ReadAllBytes(retour));
        XmlDocument document = new XmlDocument();
        document.XmlResolver = null;
        document.LoadXml(texte);

        XmlElement devis = document.DocumentElement;
        Console.WriteLine(String.Format("Devis récupéré\u00a0: référence {0}, type {1}.", devis.GetAttribute("reference"),
            devis.GetAttribute("type")));
        XmlElement configuration = (XmlElement)devis.SelectSingleNode("configuration");
        Console.WriteLine("etat=" + configuration.GetAttribute("etat"));
        foreach (XmlElement option in configuration.SelectNodes("option"))
            Console.WriteLine(String.Format("  {0}\u00a0: {1}", option.GetAttribute("libelle"), option.InnerText));

        // The way the sample warns against: the file itself, read as its declaration says.
        try {
            new XmlDocument().Load(retour);
        } catch (XmlException error) {
            Console.WriteLine("XmlDocument.Load: " + error.GetType().Name);
            return 0;
        }
        Console.Error.WriteLine("XmlDocument.Load read a Windows-1252 file whose declaration says UTF-8");
        return 1;
    }
}

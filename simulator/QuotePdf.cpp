// ConfigurateurZembrel local platform: a saved quote as a one-page PDF.
// SPDX-License-Identifier: MIT
#include "simulator/QuotePdf.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A PDF string literal: the backslash and both parentheses are escaped, the text is WinAnsi.
QByteArray pdfText(const QString &text)
{
    // Characters outside Latin-1 have no byte here, so the text should stay within that set. The
    // result is one byte per character, as the font's single-byte encoding expects.
    QByteArray latin = text.toLatin1();
    // The backslash goes first: done last, it would double the ones just put before the
    // parentheses. "(x)" becomes "\(x\)".
    latin.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return latin;
}

} // namespace

QByteArray quotePdf(const PlatformQuote &quote)
{
    QStringList lines = {u"Devis %1"_s.arg(quote.reference), u"Compte : %1"_s.arg(quote.account)};
    if (quote.hasProduct) {
        lines << u"Produit : %1 (%2)"_s.arg(productLabel(quote.refProd), quote.refProd)
              << u"Dimensions : %1 x %2 mm"_s.arg(quote.configuration.width).arg(quote.configuration.height)
              << u"Total HT : %1 EUR"_s.arg(decimalAmount(quote.configuration.totalCents()));
    }
    QByteArray stream = "BT /F1 14 Tf 56 780 Td 20 TL\n";
    for (const QString &line : std::as_const(lines))
        stream += "(" + pdfText(line) + ") Tj T*\n";
    stream += "ET\n";

    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

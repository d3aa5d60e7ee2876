// ConfigurateurZembrel tests: an answer fed to the tree builder in pieces, and the same answer read by expat alone.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

namespace AnswerPieces {

/**
 * What the tree builder makes of `answer` cut into pieces at `cuts` (increasing positions inside it), written as
 * text that two readings can be compared by: the Body's elements with their names, namespaces, ids, references,
 * nil and root marks and their text where it stands, the element each id designates; or the problem, with its line
 * and column for a document that is not well-formed.
 */
QByteArray built(const QByteArray &answer, const QList<qsizetype> &cuts);

/**
 * The same text from expat's own callbacks on the whole answer, with the rules of SOAP encoding applied here (the
 * first element of an id, xsd:boolean for nil and root); nothing of the builder is used. Only documents that expat
 * refuses or that the builder reads have an outcome to compare: the builder refuses more (SOAP's rules, its bounds).
 */
QByteArray expected(const QByteArray &answer);

/** Whether a text of built() is a refusal that expat alone does not make (a rule of SOAP, a bound). */
bool isRuleRefusal(const QByteArray &outcome);

/** Cuts at random places, a seeded mix of single bytes, short runs and long runs. */
QList<qsizetype> mixedCuts(qsizetype size, quint32 seed);
/** Cuts every `piece` bytes. */
QList<qsizetype> evenCuts(qsizetype size, qsizetype piece);

} // namespace AnswerPieces

#pragma once
// Reads a printed ticket back for its layout: each word with its box, the words that
// overlap another or leave the page, and the pictures the file holds.

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

struct PdfWord {
    int Page = 0;
    QString Text;
    QRectF Box;  // points, from the page's top left
};

/// Every word of every page; empty when the file cannot be read.
QList<PdfWord> PdfWords(const QString& file);

/// The words of one page whose text starts with prefix, in reading order.
QList<PdfWord> PdfFind(const QList<PdfWord>& words, const QString& prefix);

/// What is wrong with the layout, one line each: a word outside the page's margin
/// (points kept free on every side), two words overlapping by more than a sliver, or a
/// word covered by a filled shape or picture drawn over it (its box shows one colour
/// only on the rendered page).  Empty when the layout is sound.
QStringList PdfLayoutFaults(const QString& file, double margin = 0);
/// The same with a margin of its own on each side (points: left, top, right, bottom).
QStringList PdfLayoutFaults(const QString& file, const QMarginsF& margins);

/// The colour most of the box of the first word starting with prefix shows on the
/// rendered page (its background: a shaded caption box, white paper); invalid when the
/// word is not there.
QColor PdfBackground(const QString& file, const QString& prefix);

/// The pictures of the file as pdfimages lists them (page, width, height per entry).
struct PdfImage {
    int Page = 0;
    int Width = 0;
    int Height = 0;
};
QList<PdfImage> PdfImages(const QString& file);

#pragma once
// Reads a written PDF back: the text of each page.

#include <QString>
#include <QStringList>

QStringList PdfPageTexts(const QString& file);
